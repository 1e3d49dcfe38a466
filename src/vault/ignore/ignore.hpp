// The ignore engine: git's ignore-file syntax and matching, and the policy of the
// gitignore-aware walk that decides the listing's `ignored` flag.
//
// Design note. Three layers, each usable on its own; everything is immutable once built and
// safe to share between threads.
//
//  - wildmatch.hpp: one glob against one path with git's semantics ('*' within a component,
//    "**" across them, classes, escapes). Pure; case-sensitive.
//  - rule_set.hpp: one ignore file. RuleSet::parse applies git's line rules (comments, blank
//    lines, trailing spaces, '!', trailing '/', anchoring by a '/'); RuleSet::match(path,
//    is_folder), with path relative to the file's folder, answers none, ignore or keep with
//    the rule that decided (the last matching line). A line whose pattern can never match is
//    reported in problems() and the other lines stay in force. match_in_folders matches a
//    path against the rule sets of the folders on its way, the deepest match deciding.
//  - walk_rules.hpp: the walk's policy. FolderRules holds the files in force for one folder's
//    entries: .ignore files everywhere; .gitignore files, the repository's info/exclude and
//    the user's global excludes file (git_config.hpp finds it as git does) only inside a
//    repository (a folder holding .git or .jj) and only up to its top; the folders above the
//    vault folder included. A stronger kind decides over a weaker one (.ignore, .gitignore,
//    info/exclude, global), then the deepest folder, then the last line.
//
// Callers:
//  - The listing (vault/listing_walk.hpp): walk_vault reads the vault once, in parallel, and
//    yields every listable file and folder in listing order with `ignored` set when this
//    policy would not reach it (an excluded folder is still listed, with everything below it
//    ignored, and its own ignore files are never read). Search walks the same way and skips
//    ignored files.
//  - A different policy, such as testing vault-relative paths against only the .gitignore
//    files of the vault folder and of the folders on each path, repository or not, builds on
//    rule_set.hpp alone: read each folder's .gitignore once (ignore_files.hpp reads a rules
//    file without waiting on a FIFO), RuleSet::parse it, and test each prefix of a path with
//    match_in_folders over the folders on the way, as a folder for the leading components and
//    as a file for the last; the first prefix that comes out ignored decides, since nothing
//    below an excluded folder can be re-included.
#pragma once

#include "vault/ignore/git_config.hpp"
#include "vault/ignore/ignore_files.hpp"
#include "vault/ignore/rule_set.hpp"
#include "vault/ignore/walk_rules.hpp"
#include "vault/ignore/wildmatch.hpp"
