#!/usr/bin/env python3
"""End-to-end tests of the real application under a display (run inside xvfb-run and
dbus-run-session by scripts/test.d/e2e-app).

orvane-e2e-host is the real start-up, backend, bridge and dispatcher serving the page set in
tests/e2e/pages, or, with --embedded, the application's own embedded pages under the real access
tables with tests/e2e/embedded-checks.js run in them; build/orvane is the application itself;
orvane-e2e-notifyd stands in for the desktop's notification daemon. Every start gets fresh XDG folders,
and this process is a child subreaper, so any process an application leaves behind is
reparented here and found.
usage: test_app.py BUILD-FOLDER
"""
import ctypes
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build"))
HOST = os.path.join(BUILD, "orvane-e2e-host")
APP = os.path.join(BUILD, "orvane")
NOTIFYD = os.path.join(BUILD, "orvane-e2e-notifyd")
Z85 = re.compile(r"^[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}$")
PR_SET_CHILD_SUBREAPER = 36
BYTES = bytes([0, 1, 2, 255, 254, 10, 13, 0])
BLANK_LINK = "https://orvane.invalid/blank-link"  # as in embedded-checks.js
MAIL_ADDRESS = "mailto:ada@orvane.invalid?subject=e2e"


def children():
    """Pids whose parent is this process."""
    mine = os.getpid()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as handle:
                fields = handle.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == mine:
            found.append(int(entry))
    return found


def reap_leftovers(seconds=5.0, keep=()):
    """Waits for orphans reparented here to end; answers the ones still running then. The
    children in keep are this test's own and are left alone."""
    deadline = time.monotonic() + seconds
    while True:
        while True:
            try:
                pid, _ = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:
                pid = 0
            if pid == 0:
                break
        left = [pid for pid in children() if pid not in keep]
        if not left or time.monotonic() > deadline:
            break
        time.sleep(0.05)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left


class Start:
    """One start of a program with fresh folders; the answer is its stdout lines as JSON."""

    def __init__(self, program, *args, timeout=40, prepare=None):
        self.root = tempfile.mkdtemp(prefix="orvane-e2e-")
        self.vault = os.path.join(self.root, "vault")
        os.makedirs(self.vault)
        if prepare:
            prepare(self.root)
        with open(os.path.join(self.vault, "bytes.bin"), "wb") as handle:
            handle.write(BYTES)
        env = dict(os.environ)
        env.update(
            XDG_CONFIG_HOME=os.path.join(self.root, "config"),
            XDG_CACHE_HOME=os.path.join(self.root, "cache"),
            XDG_DATA_HOME=os.path.join(self.root, "data"),
            ORVANE_E2E_VAULT=self.vault,
            NO_AT_BRIDGE="1",
        )
        self.process = subprocess.Popen([program, *args], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.timeout = timeout

    def finish(self, keep=()):
        try:
            out, err = self.process.communicate(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError(f"no end within {self.timeout} s; stderr:\n{err}")
        self.status = self.process.returncode
        self.stderr = err
        self.lines = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
        self.leftovers = reap_leftovers(keep=keep)
        return self

    def line(self, kind):
        found = [line for line in self.lines if line.get("type") == kind]
        if not found:
            raise AssertionError(f"no {kind} line; stderr:\n{self.stderr}")
        return found[0]

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def visible_windows(name):
    """Ids of the visible windows whose title matches the pattern."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           capture_output=True, text=True, timeout=10)
    return found.stdout.split()


def wait_for_new_window(name, known=(), seconds=20):
    """The first visible window matching the pattern that is not among known."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        fresh = [window for window in visible_windows(name) if window not in known]
        if fresh:
            return fresh[0]
        time.sleep(0.1)
    raise AssertionError(f"no new window named {name} within {seconds} s")


def press(window, key):
    """Gives the window the keyboard (there is no window manager) and presses the key."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True, timeout=10)


OUTSIDE_SCHEMES = ("https", "mailto")


def install_outside_handler(root):
    """Makes a recorder the desktop's handler of https and mailto addresses in the start's own
    XDG folders: each address it is given becomes a line of vault/opened.txt."""
    script = os.path.join(root, "handler.sh")
    with open(script, "w") as handle:
        handle.write('#!/bin/sh\nprintf \'%s\\n\' "$1" >> "$ORVANE_E2E_VAULT/opened.txt"\n')
    os.chmod(script, 0o755)
    applications = os.path.join(root, "data", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "orvane-e2e-handler.desktop"), "w") as handle:
        handle.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                     f"Exec={script} %u\n"
                     "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in OUTSIDE_SCHEMES) + "\n")
    os.makedirs(os.path.join(root, "config"))
    with open(os.path.join(root, "config", "mimeapps.list"), "w") as handle:
        handle.write("[Default Applications]\n" +
                     "".join(f"x-scheme-handler/{s}=orvane-e2e-handler.desktop\n" for s in OUTSIDE_SCHEMES))


def opened_addresses(vault):
    try:
        with open(os.path.join(vault, "opened.txt")) as handle:
            return handle.read().splitlines()
    except FileNotFoundError:
        return []


def exported_title():
    """The <title> of the index page the build embedded: the web export's, or the placeholder's."""
    for folder in (os.path.join(HERE, "..", "..", "web", "out"), os.path.join(HERE, "..", "fixtures", "web-out-min")):
        index = os.path.join(folder, "index.html")
        if os.path.exists(index):
            with open(index, encoding="utf-8") as handle:
                found = re.search(r"<title>([^<]*)</title>", handle.read())
            return found.group(1) if found else None, folder.endswith("out")
    return None, False


class EmbeddedPages(unittest.TestCase):
    """The application's own embedded pages under the real access tables and plugins."""

    @classmethod
    def setUpClass(cls):
        # A notification daemon of our own on this session's bus, which records what it shows.
        daemon = subprocess.Popen([NOTIFYD], stdout=subprocess.PIPE, text=True)
        if json.loads(daemon.stdout.readline() or "{}").get("type") != "ready":
            daemon.kill()
            raise AssertionError("the stand-in notification daemon did not start")
        cls.run_ = Start(HOST, "--embedded", os.path.join(HERE, "embedded-checks.js"), timeout=60,
                         prepare=install_outside_handler)
        try:
            main = wait_for_new_window("^Orvane$")
            # A user's click on the page's "_blank" link (it covers the page once it exists).
            deadline = time.monotonic() + 20
            while BLANK_LINK not in opened_addresses(cls.run_.vault) and time.monotonic() < deadline:
                subprocess.run(["xdotool", "mousemove", "--window", main, "80", "80", "click", "1"],
                               timeout=10)
                time.sleep(0.3)
            press(wait_for_new_window("^E2E question$"), "Return")
            # alert and confirm are native dialogs over the window, titled as it is.
            press(wait_for_new_window("^Orvane$", known=[main]), "Escape")
            press(wait_for_new_window("^E2E folder$"), "Escape")
            press(wait_for_new_window("^E2E save$"), "Return")
        finally:
            cls.run_.finish(keep=[daemon.pid])
            daemon.terminate()
            cls.notifications = [json.loads(line) for line in daemon.communicate(timeout=10)[0].splitlines()
                                 if line.startswith("{")]
        cls.reports = {line["value"]["phase"]: line["value"] for line in cls.run_.lines
                       if line.get("type") == "report"}
        if "crashed" in cls.reports:
            raise AssertionError("the page's checks failed: " + cls.reports["crashed"]["error"])

    @classmethod
    def tearDownClass(cls):
        cls.run_.cleanup()

    def test_the_main_window_shows_the_embedded_index_page(self):
        page = self.reports["calls"]["page"]
        self.assertIn(page["href"], ("orvane://localhost/", "orvane://localhost/index.html"))
        title, is_web_export = exported_title()
        self.assertEqual(page["title"], title)
        if is_web_export:
            self.assertEqual(page["shell"], {"platform": "desktop", "window": "main"})

    def test_a_command_granted_to_main_answers_and_others_are_refused(self):
        calls = self.reports["calls"]
        self.assertEqual(calls["focused"]["ok"], True, calls["focused"])
        self.assertIsInstance(calls["focused"]["value"], bool)
        self.assertEqual(calls["version"], {"ok": True, "value": "0.7.0"})
        self.assertEqual(calls["destroy"]["error"], "Command plugin:window|destroy not allowed by ACL")
        self.assertEqual(calls["exit"]["error"], "Command plugin:process|exit not allowed by ACL")
        self.assertEqual(calls["unused"]["error"], "not supported on this platform")

    def test_no_page_starts_a_program_or_opens_a_file_address(self):
        calls = self.reports["calls"]
        self.assertEqual(calls["execute"]["error"], "programs cannot be started from a page")
        self.assertEqual(calls["openFile"]["error"], "only http, https, mailto and tel addresses can be opened")

    def test_outside_addresses_go_to_the_desktops_handler(self):
        calls = self.reports["calls"]
        self.assertEqual(calls["openMail"], {"ok": True, "value": None})
        opened = opened_addresses(self.run_.vault)
        self.assertIn(MAIL_ADDRESS, opened)
        self.assertIn(BLANK_LINK, opened)
        # The page stayed where it was.
        self.assertEqual(self.reports["link"]["href"], self.reports["calls"]["page"]["href"])

    def test_notifications_reach_the_desktop_from_the_plugin_and_the_pages_own_object(self):
        calls = self.reports["calls"]
        self.assertEqual(calls["notificationPermission"], "granted")
        self.assertEqual(calls["notify"], {"ok": True, "value": None})
        self.assertEqual(calls["webNotification"], "shown")
        shown = {(n["summary"], n["body"]) for n in self.notifications}
        self.assertIn(("Orvane", "checks"), shown)
        self.assertIn(("From the page", "web notification"), shown)
        self.assertIn({"type": "notification", "app": "Orvane", "summary": "Orvane", "body": "checks"},
                      self.notifications)

    def test_native_dialogs_answer_the_pressed_button_and_confirm_waits_for_the_user(self):
        dialogs = self.reports["dialogs"]
        self.assertEqual(dialogs["message"], {"ok": True, "value": "Yes"})
        self.assertIs(dialogs["confirmed"], False)

    def test_file_dialogs_answer_null_when_cancelled_and_the_chosen_path(self):
        dialogs = self.reports["dialogs"]
        self.assertEqual(dialogs["folder"], {"ok": True, "value": None})
        self.assertEqual(dialogs["saveAs"], {"ok": True, "value": os.path.join(self.run_.vault, "Export.md")})

    def test_restart_starts_the_application_again_with_a_new_key(self):
        self.assertNotIn("restart failed", self.reports)
        self.assertEqual(self.reports["restarted"]["label"], "main")
        keys = [line["key"] for line in self.run_.lines if line.get("type") == "key"]
        self.assertEqual(len(keys), 2)
        self.assertNotEqual(keys[0], keys[1])
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        self.assertEqual(self.run_.leftovers, [])


class BridgeEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.run_ = Start(HOST, os.path.join(HERE, "pages")).finish()
        cls.report = cls.run_.line("report")["value"]
        if "crashed" in cls.report:
            raise AssertionError("the page's checks failed: " + cls.report["crashed"])

    @classmethod
    def tearDownClass(cls):
        cls.run_.cleanup()

    def test_closing_the_last_window_ends_the_process_with_status_0_and_nothing_left(self):
        self.assertEqual(self.run_.status, 0, self.run_.stderr)
        self.assertEqual(self.run_.leftovers, [])

    def test_the_bridge_is_one_frozen_global_without_the_key(self):
        self.assertEqual(self.report["bridge"], {
            "present": True, "frozen": True, "keys": ["invoke", "listen", "windowLabel"],
            "label": "main", "replaceable": False, "keyOnGlobal": False})

    def test_a_page_gets_json_answers_and_raw_bytes(self):
        self.assertTrue(self.report["write"]["ok"], self.report["write"])
        read = self.report["read"]
        self.assertTrue(read["ok"], read)
        self.assertEqual(read["value"]["markdown"], '# Hello\nünï "q" \\ </script>\n')
        self.assertEqual(read["value"]["modified"], self.report["write"]["value"])
        self.assertEqual(self.report["bytes"], {"ok": True, "isArrayBuffer": True, "matches": True})

    def test_failures_reach_the_page_as_their_message_strings(self):
        self.assertEqual(self.report["missingKey"]["error"],
                         "invalid args `vault` for command `vault_read`: command vault_read missing required key vault")
        self.assertEqual(self.report["bytesPayload"]["error"],
                         "invalid args `vault` for command `vault_read`: command vault_read expected a value for key "
                         "vault but the IPC call used a bytes payload")
        self.assertEqual(self.report["notFound"]["error"], "Command no_such_command not found")

    def test_a_notification_without_a_notification_daemon_is_quietly_dropped(self):
        self.assertEqual(self.report["notify"], {"ok": True, "value": None})

    def test_plugin_calls_need_a_grant(self):
        self.assertEqual(self.report["pluginRefused"]["error"], "Command plugin:dialog|open not allowed by ACL")
        self.assertEqual(self.report["pluginUnsupported"]["error"], "not supported on this platform")
        self.assertEqual(self.report["pluginBadArgs"]["error"],
                         "invalid args `message` for command `message`: command message missing required key message")

    def test_a_page_that_takes_the_close_request_decides_when_its_window_ends(self):
        self.assertEqual(self.report["closeAnswer"], {"ok": True, "value": None})
        self.assertEqual(self.report["closeHook"], {"heard": True, "payload": None})

    def test_calls_without_this_runs_key_are_refused_before_anything_runs(self):
        refusal = {"status": 400, "text": "the call does not carry this run's invoke key"}
        self.assertEqual(self.report["wrongKey"], refusal)
        self.assertEqual(self.report["noKey"], refusal)
        self.assertFalse(os.path.exists(os.path.join(self.run_.vault, "wrong-key.md")))
        self.assertFalse(os.path.exists(os.path.join(self.run_.vault, "no-key.md")))
        self.assertFalse(self.report["wrongKeyWrote"]["ok"])

    def test_a_page_of_another_origin_cannot_call_even_with_the_key(self):
        self.assertTrue(self.report["foreignOpened"])
        title = self.run_.line("foreign")["title"]
        self.assertFalse(title.startswith("done:200"), title)
        self.assertFalse(os.path.exists(os.path.join(self.run_.vault, "foreign.md")))

    def test_a_native_event_reaches_the_page_with_its_payload_intact(self):
        event = self.report["event"]
        self.assertEqual(event["received"], event["expected"])
        self.assertIn("</script><script>alert(1)</script>.md", event["received"]["payload"]["paths"])

    def test_an_ended_subscription_hears_nothing(self):
        self.assertEqual(self.report["unlisten"], {"count": 0})

    def test_navigation_away_from_the_app_is_refused(self):
        self.assertEqual(self.report["navigation"], {"stayed": True})


class Starts(unittest.TestCase):
    def test_two_starts_draw_different_keys(self):
        keys = []
        for _ in range(2):
            start = Start(HOST, os.path.join(HERE, "pages-close")).finish()
            try:
                self.assertEqual(start.status, 0, start.stderr)
                keys.append(start.line("key")["key"])
                self.assertEqual(start.leftovers, [])
            finally:
                start.cleanup()
        for key in keys:
            self.assertRegex(key, Z85)
        self.assertNotEqual(keys[0], keys[1])

    def test_the_application_opens_its_main_window(self):
        start = Start(APP, timeout=20)
        try:
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Orvane$"],
                                   capture_output=True, text=True, timeout=20)
            self.assertEqual(found.returncode, 0, found.stderr)
            window = found.stdout.split()[0]
            geometry = subprocess.run(["xdotool", "getwindowgeometry", window], capture_output=True, text=True,
                                      timeout=10).stdout
            self.assertIn("Geometry: 1100x720", geometry)
            # The pages' storage lives in the webview's data folder, not in the cache.
            deadline = time.monotonic() + 10
            data = os.path.join(start.root, "data", "com.orvane.app")
            while not os.path.isdir(data) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.path.isdir(data))
            start.process.send_signal(signal.SIGTERM)
            start.finish()
            self.assertEqual(start.status, 0, start.stderr)
            self.assertEqual(start.leftovers, [])
        finally:
            if start.process.poll() is None:
                start.process.kill()
            start.cleanup()


if __name__ == "__main__":
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"e2e: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
