#!/usr/bin/env python3
"""End-to-end tests of the pages' native client in the real application under a display (run
inside xvfb-run and dbus-run-session by scripts/test.d/e2e-client).

orvane-e2e-client-host is the real start-up, set-up, backend, bridge and dispatcher serving a
page folder. Its test pages (built into BUILD/e2e-client/pages) bundle the web front end's own
native modules and drive them in two windows; the exported front end (web/out) is served as
it is. The pages say where they are through the host's stdout, and the test acts from outside
(writing into the watched vaults) when a page says so. Every start gets fresh XDG folders, and
this process is a child subreaper, so any process the application leaves behind is found.
usage: test_client.py BUILD-FOLDER
"""
import ctypes
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from processes import children, reap_leftovers  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(REPO, "build"))
HOST = os.path.join(BUILD, "orvane-e2e-client-host")
TEST_PAGES = os.path.join(BUILD, "e2e-client", "pages")
EXPORTED_PAGES = os.path.join(REPO, "web", "out")
PR_SET_CHILD_SUBREAPER = 36

# Quotes, a backslash and letters beyond ASCII, in the vault's own path: the change events
# carry it, and the page's filter must still find it equal.
VAULT_NAME = 'vault "q" back\\slash ünï 文件 🙂'
OUTSIDE_NAME = 'outside "q" ünï 文件 🙂.md'
RENAMED_FROM = "old name.md"
RENAMED_TO = 'new "name" ü.md'
WELCOME = 'welcome "ü".md'
WELCOME_TEXT = '# Welcome\nünï "q" \\ 文件 🙂\n'
TEXTS = {"first": '# Written\nünï "q" \\ 文件 🙂 </script>\n', "second": "# Written again\n",
         "stale": "# Must not land\n"}
CLAIMED_PATH = 'C:\\Users\\ada\\"quoted" ünï 文件 🙂.md'
SHARED_VALUE = 'shared "ü" \\ 文件 🙂'
BYTES = bytes(range(256)) + os.urandom(1 << 20) + bytes(range(255, -1, -1))


def mtime_ms(path):
    return os.stat(path).st_mtime_ns // 1_000_000


def write_file(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as handle:
        handle.write(data if isinstance(data, bytes) else data.encode())


class HostRun:
    """One start of the host on a page folder with fresh folders. Every stdout line is JSON;
    on_line sees each as it comes and may act (write from outside, end the run)."""

    def __init__(self, pages, config=None, on_line=None, timeout=60):
        self.root = tempfile.mkdtemp(prefix="orvane-e2e-client-")
        self.pages = pages
        self.config = config or {}
        self.on_line = on_line or (lambda run, line: None)
        self.timeout = timeout
        self.lines = []

    def start(self):
        env = dict(os.environ)
        env.update(
            XDG_CONFIG_HOME=os.path.join(self.root, "config"),
            XDG_CACHE_HOME=os.path.join(self.root, "cache"),
            XDG_DATA_HOME=os.path.join(self.root, "data"),
            ORVANE_E2E_CONFIG=json.dumps(self.config),
            NO_AT_BRIDGE="1",
        )
        self.process = subprocess.Popen([HOST, self.pages], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True, encoding="utf-8")
        self._stderr = []
        errors = threading.Thread(target=lambda: self._stderr.extend(self.process.stderr), daemon=True)
        errors.start()
        self.killed = False

        def kill():
            self.killed = True
            self.process.kill()

        timer = threading.Timer(self.timeout, kill)
        timer.start()
        try:
            for text in self.process.stdout:
                if not text.startswith("{"):
                    continue
                line = json.loads(text)
                self.lines.append(line)
                self.on_line(self, line)
            self.status = self.process.wait()
        finally:
            timer.cancel()
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
        errors.join(5)
        self.process.stdout.close()
        self.process.stderr.close()
        self.stderr = "".join(self._stderr)
        if self.killed:
            self.stderr = f"no end within {self.timeout} s; stderr:\n{self.stderr}"
        self.leftovers = reap_leftovers()
        return self

    def end(self):
        """Ends the application as the system would on shutdown."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)

    def reports(self):
        return {line["window"]: line["value"] for line in self.lines if line["type"] == "report"}

    def calls(self, window):
        return [line for line in self.lines if line["type"] == "call" and line["window"] == window]

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


class PageClient(unittest.TestCase):
    """The test pages in the windows main and main-1, through the front end's own client."""

    @classmethod
    def setUpClass(cls):
        if not os.path.isfile(os.path.join(TEST_PAGES, "main.js")):
            raise AssertionError(f"{TEST_PAGES} is not built (the orvane-e2e-client-host target builds it)")
        cls.run_ = HostRun(TEST_PAGES, on_line=cls.act_from_outside)
        root = cls.run_.root
        cls.vault = os.path.join(root, VAULT_NAME)
        cls.other = os.path.join(root, "other vault")
        write_file(os.path.join(cls.vault, WELCOME), WELCOME_TEXT)
        write_file(os.path.join(cls.vault, "sub", "deep.md"), "deep\n")
        write_file(os.path.join(cls.vault, RENAMED_FROM), "to be renamed from outside\n")
        write_file(os.path.join(cls.vault, "bytes.bin"), BYTES)
        os.makedirs(cls.other)
        cls.listed_before = {
            os.path.relpath(os.path.join(folder, name), cls.vault): os.stat(os.path.join(folder, name))
            for folder, _, names in os.walk(cls.vault) for name in names}
        cls.run_.config = {"vault": cls.vault, "other": cls.other, "claimedPath": CLAIMED_PATH,
                           "sharedValue": SHARED_VALUE, "outsideName": OUTSIDE_NAME, "texts": TEXTS}
        cls.run_.start()
        cls.reports = cls.run_.reports()
        for window, report in cls.reports.items():
            if "crashed" in report:
                raise AssertionError(f"the checks of the window {window} failed: {report['crashed']}")
        if "main" not in cls.reports:
            raise AssertionError(f"the window main did not report; stderr:\n{cls.run_.stderr}")
        cls.main = cls.reports["main"]

    @classmethod
    def act_from_outside(cls, run, line):
        if line["type"] != "step":
            return
        if line["name"] == "watching":
            write_file(os.path.join(cls.vault, OUTSIDE_NAME), "written from outside\n")
            os.rename(os.path.join(cls.vault, RENAMED_FROM), os.path.join(cls.vault, RENAMED_TO))
            write_file(os.path.join(cls.other, "other.md"), "in the other vault\n")
        elif line["name"] == "stopped":
            write_file(os.path.join(cls.vault, "after stop.md"), "nobody watches this\n")
            write_file(os.path.join(cls.other, "after.md"), "still watched\n")

    @classmethod
    def tearDownClass(cls):
        cls.run_.cleanup()

    def test_both_windows_closing_end_the_process_with_status_0_and_nothing_left(self):
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        self.assertEqual(self.run_.leftovers, [])

    def test_the_page_knows_it_runs_in_the_desktop_shell(self):
        self.assertEqual(self.main["platform"], {"detected": "desktop", "nativeShell": True, "label": "main"})

    def test_a_vault_is_listed_through_the_client(self):
        listing = self.main["list"]
        self.assertTrue(listing["isArray"])
        self.assertEqual(listing["enumerableKeys"], [])
        self.assertEqual((listing["unreadable"], listing["rootReadable"]), ([], True))
        self.assertIn(listing["caseSensitive"], (True, False))
        entries = {entry["path"]: entry for entry in listing["entries"]}
        self.assertEqual(set(entries), set(self.listed_before))
        for path, stat in self.listed_before.items():
            self.assertEqual(entries[path], {"path": path, "title": os.path.basename(path),
                                             "modified": stat.st_mtime_ns // 1_000_000, "size": stat.st_size,
                                             "ignored": False})
        newest_first = [entry["modified"] for entry in listing["entries"]]
        self.assertEqual(newest_first, sorted(newest_first, reverse=True))

    def test_a_note_is_read_through_the_client(self):
        self.assertEqual(self.main["read"], {"ok": True, "value": {
            "path": WELCOME, "markdown": WELCOME_TEXT, "modified": self.listed_before[WELCOME].st_mtime_ns // 1_000_000}})

    def test_reading_a_missing_note_fails_with_a_text_the_pages_take_for_a_missing_file(self):
        missing = self.main["missing"]
        self.assertFalse(missing["ok"])
        self.assertTrue(missing["errorIsText"], missing)
        self.assertTrue(missing["isMissingFile"], missing["error"])

    def test_a_note_is_written_and_a_stale_write_is_refused_as_a_conflict(self):
        write = self.main["write"]
        first, second = write["first"], write["second"]
        self.assertTrue(first["ok"] and second["ok"], write)
        self.assertEqual(write["firstRead"]["value"],
                         {"path": "written ü.md", "markdown": TEXTS["first"], "modified": first["value"]})
        stale = write["stale"]
        self.assertEqual(stale, {"ok": False, "error": f"conflict:{second['value']}", "errorIsText": True})
        self.assertEqual(write["staleConflict"], second["value"])
        self.assertEqual(write["afterStale"]["value"]["markdown"], TEXTS["second"])
        note = os.path.join(self.vault, "written ü.md")
        with open(note, encoding="utf-8") as handle:
            self.assertEqual(handle.read(), TEXTS["second"])
        self.assertEqual(mtime_ms(note), second["value"])
        self.assertEqual([name for name in os.listdir(self.vault) if name.endswith(".ntmp")], [])

    def test_raw_bytes_arrive_as_an_array_buffer_with_the_exact_bytes(self):
        self.assertEqual(self.main["bytes"], {"ok": True, "isArrayBuffer": True, "length": len(BYTES),
                                              "sha256": hashlib.sha256(BYTES).hexdigest()})

    def test_web_locks_work_in_the_page(self):
        self.assertEqual(self.main["locks"], {
            "present": True, "whileHeld": "unavailable", "heldNames": ["orvane4:e2e-page-lock"],
            "order": ["first", "queued"], "afterRelease": "granted", "secondSharedHolder": "granted"})

    def second_window(self):
        opened = self.main["secondWindow"]["opened"]
        if not opened["ok"]:
            self.skipTest("a second window could not be opened: " + opened["error"])
        self.assertIn("main-1", self.reports, "the window main-1 did not report")
        return self.main["secondWindow"], self.reports["main-1"]

    def test_storage_written_in_one_window_is_seen_in_another_with_its_storage_event(self):
        main, second = self.second_window()
        self.assertEqual(second["label"], "main-1")
        self.assertEqual(second["sharedRead"], SHARED_VALUE)
        self.assertEqual(main["storageEvent"], {"key": "orvane4:e2e-from-second", "newValue": SHARED_VALUE})

    def test_session_storage_stays_with_its_window(self):
        _, second = self.second_window()
        self.assertIsNone(second["sessionRead"])

    def test_a_lock_held_in_one_window_is_taken_in_the_other_only_once_released(self):
        _, second = self.second_window()
        self.assertEqual(second["lockWhileMainHolds"], "unavailable")
        self.assertEqual(second["lockAfterMainLetGo"], "granted after main let go")

    def test_a_page_event_reaches_every_window_with_its_text_intact(self):
        main, second = self.second_window()
        self.assertEqual(main["emitted"], {"ok": True})
        self.assertEqual(second["claims"], [CLAIMED_PATH])
        self.assertEqual(main["ownClaims"], [CLAIMED_PATH])

    def test_a_watch_sees_files_written_and_renamed_from_outside_in_its_vault_only(self):
        watch = self.main["watch"]
        self.assertTrue(watch["arrived"], watch)
        seen, other = watch["seen"], watch["seenOther"]
        self.assertEqual({change["vault"] for change in seen}, {self.vault})
        self.assertEqual({change["vault"] for change in other}, {self.other})
        # Both vaults' batches reached the page; each watch heard only its own.
        self.assertEqual({change["vault"] for change in watch["everyBatch"]}, {self.vault, self.other})
        paths = {path for change in seen for path in change["paths"]}
        self.assertIn(OUTSIDE_NAME, paths)
        self.assertNotIn("other.md", paths)
        self.assertIn({"from": RENAMED_FROM, "to": RENAMED_TO}, [r for change in seen for r in change["renames"]])
        self.assertEqual([path for change in other for path in change["paths"]], ["other.md"])

    def test_a_stopped_watch_hears_nothing_more(self):
        watch = self.main["watch"]
        self.assertTrue(watch["otherArrived"], watch)
        self.assertEqual(watch["seenAfterStop"], [])
        # The native watcher ended with its last use: no batch for that vault is sent at all.
        self.assertEqual({change["vault"] for change in watch["batchesAfterStop"]}, {self.other})


class ExportedPages(unittest.TestCase):
    """The front end's own static export in the real application."""

    def test_the_main_page_asks_twice_for_an_opened_file_100_ms_apart(self):
        if not os.path.isfile(os.path.join(EXPORTED_PAGES, "index.html")):
            self.skipTest("web/out is not built (npm run build in web/)")

        # The page makes other calls at start too (the captured note's take, for one).
        def opened_file_takes(run):
            return [call for call in run.calls("main") if call["name"] == "take_opened_file"]

        def end_after_two_takes(run, line):
            if line["type"] == "call" and len(opened_file_takes(run)) >= 2:
                run.end()

        run = HostRun(EXPORTED_PAGES, on_line=end_after_two_takes, timeout=40).start()
        try:
            self.assertEqual(run.status, 0, run.stderr)
            self.assertEqual(run.leftovers, [])
            takes = opened_file_takes(run)[:2]
            self.assertEqual([(call["name"], call["args"]) for call in takes],
                             [("take_opened_file", {}), ("take_opened_file", {})])
            self.assertGreaterEqual(takes[1]["atMs"] - takes[0]["atMs"], 100)
        finally:
            run.cleanup()


if __name__ == "__main__":
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"e2e-client: {result.testsRun - failed - len(result.skipped)} passed, {failed} failed, "
          f"{len(result.skipped)} skipped")
    sys.exit(1 if failed else 0)
