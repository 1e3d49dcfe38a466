// Property: whatever path a page sends, a path the guard accepts resolves inside the vault.
//
// The vault is a fixed folder tree with a link that escapes it, a link that stays inside and a
// dangling link, made once in a temporary folder. For every accepted input, the nearest
// existing ancestor of the resolved path must canonicalise to the vault or below it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vault/paths/path_guard.hpp"

namespace {

std::string g_vault;
std::string g_vault_canonical;

void make_fixture() {
  char outside_template[] = "/tmp/orvane-fuzz-outside-XXXXXX";
  char vault_template[] = "/tmp/orvane-fuzz-vault-XXXXXX";
  const std::string outside = mkdtemp(outside_template);
  g_vault = mkdtemp(vault_template);
  mkdir((g_vault + "/notes").c_str(), 0755);
  mkdir((g_vault + "/notes/deep").c_str(), 0755);
  std::fclose(std::fopen((g_vault + "/notes/a.md").c_str(), "w"));
  symlink(outside.c_str(), (g_vault + "/out").c_str());
  symlink((g_vault + "/notes").c_str(), (g_vault + "/in").c_str());
  symlink("/nonexistent-target", (g_vault + "/dangling").c_str());
  char* canonical = realpath(g_vault.c_str(), nullptr);
  g_vault_canonical = canonical;
  std::free(canonical);
}

bool inside(const std::string& canonical) {
  return canonical == g_vault_canonical ||
         canonical.compare(0, g_vault_canonical.size() + 1, g_vault_canonical + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (g_vault.empty()) make_fixture();
  const std::string path(reinterpret_cast<const char*>(data), size);
  auto resolved = orvane::vault::guard_vault_path(g_vault, path);
  if (!resolved) return 0;
  std::string probe = *resolved;
  for (;;) {
    char* canonical = realpath(probe.c_str(), nullptr);
    if (canonical != nullptr) {
      const bool ok = inside(canonical);
      std::free(canonical);
      if (!ok) {
        std::fprintf(stderr, "accepted path escapes the vault: %s\n", path.c_str());
        std::abort();
      }
      return 0;
    }
    const auto slash = probe.find_last_of('/');
    if (slash == std::string::npos || slash == 0) std::abort();  // accepted yet nothing exists
    probe.resize(slash);
  }
}
