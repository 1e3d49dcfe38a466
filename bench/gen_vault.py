#!/usr/bin/env python3
"""Generates a benchmark vault: NOTES Markdown notes in about NOTES/50 folders, inside a git
repository, with .gitignore and .ignore files and a few ignored folders.

usage: gen_vault.py DIR [--notes N] [--seed S] [--words ascii|unicode] [--large]
With --words unicode the notes are written in Russian, Greek and accented Latin words (names
and text), so most characters have a case and lower-casing is no longer ASCII's.
With --large the notes are large: 30 to 160 KB each, and one in 200 (at least three) of 2 MB,
just under the largest size search reads.
The same arguments always give the same tree (contents and names), so runs compare."""
import argparse
import os
import random
import subprocess

WORDS = ("note plan idea meeting draft todo journal recipe travel book garden project "
         "budget research summary review letter list music film code design").split()
UNICODE_WORDS = ("заметка План идея Встреча черновик дневник рецепт Путешествие книга сад "
                 "проект бюджет Исследование итог обзор письмо список музыка фильм дизайн "
                 "Σημείωση σχέδιο ιδέα Ταξίδι café Straße naïve Élan façade ÅNGSTRÖM").split()


LINES = []


def large_body(rng, size):
    """About size bytes of text, made of lines drawn from a pool (drawing every word of
    megabytes would take minutes)."""
    if not LINES:
        pool = random.Random(11)
        LINES.extend(" ".join(pool.choice(WORDS) for _ in range(pool.randint(4, 14)))
                     for _ in range(4000))
    out, length = [], 0
    while length < size:
        line = rng.choice(LINES)
        out.append(line)
        length += len(line.encode("utf-8")) + 1
    return "\n".join(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("dir")
    parser.add_argument("--notes", type=int, default=100_000)
    parser.add_argument("--seed", type=int, default=7)
    parser.add_argument("--words", choices=("ascii", "unicode"), default="ascii")
    parser.add_argument("--large", action="store_true")
    args = parser.parse_args()
    global WORDS
    if args.words == "unicode":
        WORDS = UNICODE_WORDS
    rng = random.Random(args.seed)
    root = args.dir
    os.makedirs(root, exist_ok=True)
    subprocess.run(["git", "init", "-q", root], check=True)

    folder_count = max(1, args.notes // 50)
    folders = []
    for i in range(folder_count):
        depth = rng.randint(1, 3)
        parts = [f"{rng.choice(WORDS)}-{i}"] + [f"{rng.choice(WORDS)}{d}" for d in range(1, depth)]
        folders.append(os.path.join(*parts))

    with open(os.path.join(root, ".gitignore"), "w") as f:
        f.write("build/\n*.tmp\n/drafts-*/\n!keep.tmp\n")
    with open(os.path.join(root, ".ignore"), "w") as f:
        f.write("archive/\n")
    for name in ("build", "archive", "drafts-old"):
        os.makedirs(os.path.join(root, name), exist_ok=True)
        for j in range(20):
            with open(os.path.join(root, name, f"ignored-{j}.md"), "w") as f:
                f.write(f"# Ignored {j}\n")

    for i in range(args.notes):
        folder = folders[i % folder_count]
        path = os.path.join(root, folder)
        os.makedirs(path, exist_ok=True)
        if i < folder_count and i % 10 == 0:
            with open(os.path.join(path, ".gitignore"), "w") as f:
                f.write("*.log\nscratch.md\n")
        title = f"{rng.choice(WORDS).title()} {rng.choice(WORDS)} {i}"
        if args.large:
            body = large_body(rng, 2_000_000 if i % 200 == 0 or i < 3 else rng.randint(30_000, 160_000))
        else:
            body_lines = rng.randint(3, 40)
            body = "\n".join(" ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
                             for _ in range(body_lines))
        name = f"{title}.md" if i % 997 else f"{title}.tmp"
        with open(os.path.join(path, name), "w", encoding="utf-8") as f:
            f.write(f"# {title}\n\n{body}\n")
    print(f"{args.notes} notes in {folder_count} folders under {root}")


if __name__ == "__main__":
    main()
