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
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from processes import children, reap_leftovers  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "build"))
HOST = os.path.join(BUILD, "orvane-e2e-host")
APP = os.path.join(BUILD, "orvane")
NOTIFYD = os.path.join(BUILD, "orvane-e2e-notifyd")
Z85 = re.compile(r"^[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}$")
PR_SET_CHILD_SUBREAPER = 36
BYTES = bytes([0, 1, 2, 255, 254, 10, 13, 0])
# An answer this large reaches the page through shared memory.
LARGE_NOTE = "K\u00f6ln \u65e5\u8a18 \U0001F4DD say \"hi\" back\\slash </script>\n" * 12000
BLANK_LINK = "https://orvane.invalid/blank-link"  # as in embedded-checks.js
MAIL_ADDRESS = "mailto:ada@orvane.invalid?subject=e2e"


class Start:
    """One start of a program with fresh folders (or those of an earlier start: root); its
    stdout lines are read as JSON while it runs."""

    def __init__(self, program, *args, timeout=40, root=None, env=None, prepare=None):
        self.root = root or tempfile.mkdtemp(prefix="orvane-e2e-")
        self.vault = os.path.join(self.root, "vault")
        os.makedirs(self.vault, exist_ok=True)
        if prepare:
            prepare(self.root)
        with open(os.path.join(self.vault, "bytes.bin"), "wb") as handle:
            handle.write(BYTES)
        with open(os.path.join(self.vault, "large.md"), "w", encoding="utf-8") as handle:
            handle.write(LARGE_NOTE)
        environment = dict(os.environ)
        environment.update(
            XDG_CONFIG_HOME=os.path.join(self.root, "config"),
            XDG_CACHE_HOME=os.path.join(self.root, "cache"),
            XDG_DATA_HOME=os.path.join(self.root, "data"),
            ORVANE_E2E_VAULT=self.vault,
            NO_AT_BRIDGE="1",
        )
        environment.update(env or {})
        self.process = subprocess.Popen([program, *args], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.timeout = timeout
        self.lines = []
        self._stderr = []
        self._changed = threading.Condition()
        self._readers = [threading.Thread(target=self._read, args=(self.process.stdout, True)),
                         threading.Thread(target=self._read, args=(self.process.stderr, False))]
        for reader in self._readers:
            reader.start()

    def _read(self, stream, is_stdout):
        for text in stream:
            with self._changed:
                if not is_stdout:
                    self._stderr.append(text)
                elif text.startswith("{"):
                    self.lines.append(json.loads(text))
                self._changed.notify_all()

    @property
    def stderr(self):
        with self._changed:
            return "".join(self._stderr)

    def wait_for(self, predicate, seconds=15, what="a line"):
        """The first stdout line that predicate accepts, waiting for it to come."""
        deadline = time.monotonic() + seconds
        with self._changed:
            while True:
                for line in self.lines:
                    if predicate(line):
                        return line
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None and not any(r.is_alive() for r in self._readers):
                    raise AssertionError(f"no {what} within {seconds} s; lines: {self.lines}; stderr:\n{''.join(self._stderr)}")
                self._changed.wait(min(left, 0.2))

    def reports(self, predicate=lambda value: True):
        with self._changed:
            return [line["value"] for line in self.lines if line.get("type") == "report" and predicate(line["value"])]

    def wait_for_report(self, predicate, seconds=15, what="a report"):
        return self.wait_for(lambda line: line.get("type") == "report" and predicate(line["value"]),
                             seconds, what)["value"]

    def finish(self, keep=()):
        try:
            self.process.wait(timeout=self.timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            for reader in self._readers:
                reader.join()
            raise AssertionError(f"no end within {self.timeout} s; stderr:\n{self.stderr}")
        for reader in self._readers:
            reader.join()
        self.process.stdout.close()
        self.process.stderr.close()
        self.status = self.process.returncode
        self.leftovers = reap_leftovers(keep=keep)
        return self

    def line(self, kind):
        found = [line for line in self.lines if line.get("type") == kind]
        if not found:
            raise AssertionError(f"no {kind} line; stderr:\n{self.stderr}")
        return found[0]

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def xdotool(*args, timeout=20):
    done = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)}: {done.stderr}")
    return done.stdout


def find_windows(title):
    """The visible X windows with exactly this title now. A window that goes away during the
    search makes xdotool fail with BadWindow; the search is then made again."""
    for _ in range(20):
        done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                              capture_output=True, text=True, timeout=20)
        if "BadWindow" not in done.stderr:
            return done.stdout.split()
        time.sleep(0.05)
    raise AssertionError(f"xdotool kept failing: {done.stderr}")


def wait_for_windows(title, count, seconds=15):
    """The visible windows with this title, once there are count of them."""
    deadline = time.monotonic() + seconds
    while True:
        found = find_windows(title)
        if len(found) == count:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"{len(found)} windows named {title!r}, not {count}")
        time.sleep(0.05)


def windows_named(title):
    """The visible X windows with exactly this title, waiting for one to exist."""
    deadline = time.monotonic() + 15
    while True:
        found = find_windows(title)
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.05)


def geometry(window):
    """x, y, width, height of an X window."""
    text = xdotool("getwindowgeometry", window)
    x, y = re.search(r"Position: (-?\d+),(-?\d+)", text).groups()
    width, height = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
    return int(x), int(y), int(width), int(height)


def press(window, keys):
    """Gives the window the keyboard focus and types the key combination into it."""
    xdotool("windowfocus", "--sync", window)
    xdotool("key", keys)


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
            # A user's click on the page's "_blank" link, once the page says it covers the page.
            deadline = time.monotonic() + 20
            while not os.path.exists(os.path.join(cls.run_.vault, "link-ready.txt")) and time.monotonic() < deadline:
                time.sleep(0.1)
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
            "present": True, "frozen": True, "keys": ["invoke", "listen", "service", "windowLabel"],
            "label": "main", "replaceable": False, "keyOnGlobal": False})

    def test_a_page_gets_json_answers_and_raw_bytes(self):
        self.assertTrue(self.report["write"]["ok"], self.report["write"])
        read = self.report["read"]
        self.assertTrue(read["ok"], read)
        self.assertEqual(read["value"]["markdown"], '# Hello\nünï "q" \\ </script>\n')
        self.assertEqual(read["value"]["modified"], self.report["write"]["value"])
        self.assertEqual(self.report["bytes"], {"ok": True, "isArrayBuffer": True, "matches": True})

    def test_a_large_answer_comes_through_shared_memory_intact(self):
        self.assertEqual(self.report["largeText"], {
            "ok": True, "shared": True, "kind": "string",
            "sha256": hashlib.sha256(LARGE_NOTE.encode()).hexdigest()})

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

    def test_the_application_shows_its_menu_tray_and_windows(self):
        start = Start(APP, timeout=20)
        try:
            [window] = wait_for_windows("Orvane", 1)
            # The page keeps its 1100 x 720; the menu bar comes on top of it.
            _, _, width, height = geometry(window)
            self.assertEqual(width, 1100)
            self.assertGreater(height, 720)
            # The pages' storage lives in the webview's data folder, not in the cache.
            deadline = time.monotonic() + 10
            data = os.path.join(start.root, "data", "com.orvane.app")
            while not os.path.isdir(data) and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.path.isdir(data))
            # The tray icon was built (no StatusNotifier host shows it here, and none is needed).
            icon = os.path.join(start.root, "cache", "com.orvane.app", "tray", "orvane-tray.png")
            with open(icon, "rb") as handle:
                self.assertEqual(handle.read(8), b"\x89PNG\r\n\x1a\n")
            # File > New Window, chosen in the menu itself (F10 opens the menu bar), opens a
            # second main window; the quick-note shortcut opens the capture window.
            press(window, "F10")
            xdotool("key", "Right", *(["Down"] * 6), "Return")
            wait_for_windows("Orvane", 2)
            xdotool("key", "ctrl+alt+n")
            wait_for_windows("New note", 1)
            start.process.send_signal(signal.SIGTERM)
            start.finish()
            self.assertEqual(start.status, 0, start.stderr)
            self.assertEqual(start.leftovers, [])
        finally:
            if start.process.poll() is None:
                start.process.kill()
            start.cleanup()


class WindowsEndToEnd(unittest.TestCase):
    """The menu's accelerators, further main windows, the global shortcut, the capture
    window and the capture road, in one run of the host; then a restart that remembers the
    changed shortcut."""

    SCREEN = (1400, 900)  # as scripts/test.d/e2e-app starts Xvfb

    @classmethod
    def setUpClass(cls):
        cls.run_ = Start(HOST, os.path.join(HERE, "pages-windows"), env={"ORVANE_E2E_SHORTCUT": "Ctrl+Alt+K"})

    @classmethod
    def tearDownClass(cls):
        if cls.run_.process.poll() is None:
            cls.run_.process.kill()
            cls.run_.finish()
        cls.run_.cleanup()

    def started(self, start, label):
        return start.wait_for_report(lambda v: v.get("window") == label and v.get("started"),
                                     what=f"start of {label}")

    def test_windows_menu_shortcut_and_capture(self):
        start = self.run_
        main = self.started(start, "main")
        self.assertEqual((main["innerWidth"], main["innerHeight"]), (1100, 720))
        self.assertEqual(main["shortcutBefore"], {"ok": True, "value": "Ctrl+Alt+N"})
        self.assertEqual(main["set"], {"ok": True, "value": None})
        self.assertEqual(main["shortcutAfter"], {"ok": True, "value": "Ctrl+Alt+K"})
        with open(os.path.join(start.root, "config", "com.orvane.app", "quick-note-shortcut.json")) as handle:
            self.assertEqual(handle.read(), '"Ctrl+Alt+K"')
        [main_window] = windows_named("Orvane")

        # A shifted accelerator reaches the page once, as the menu event only.
        press(main_window, "ctrl+shift+1")
        start.wait_for_report(lambda v: v.get("menu") == "fmt:h1", what="fmt:h1")
        press(main_window, "ctrl+b")
        start.wait_for_report(lambda v: v.get("menu") == "fmt:bold", what="fmt:bold")
        # A combination no item has goes to the page as usual.
        press(main_window, "ctrl+j")
        start.wait_for_report(lambda v: v.get("keydown") == "KeyJ", what="the page's own key")
        time.sleep(0.5)
        self.assertEqual([(v["window"], v["menu"]) for v in start.reports(lambda v: "menu" in v)],
                         [("main", "fmt:h1"), ("main", "fmt:bold")])
        self.assertEqual(start.reports(lambda v: "keydown" in v), [{"window": "main", "keydown": "KeyJ"}],
                         "the page saw a key its menu acted on")

        # Print opens the system's print dialog for the window; Escape closes it again.
        press(main_window, "ctrl+p")
        printed = start.wait_for_report(lambda v: v.get("menu") == "print", what="print")
        self.assertEqual(printed["printed"], {"ok": True, "value": None})
        [dialog] = wait_for_windows("Print", 1)
        press(dialog, "Escape")
        wait_for_windows("Print", 0)

        # New Window opens main-1 with main's page size, and tells no page.
        press(main_window, "ctrl+shift+n")
        second = self.started(start, "main-1")
        self.assertEqual((second["innerWidth"], second["innerHeight"]), (1100, 720))
        wait_for_windows("Orvane", 2)
        press(main_window, "ctrl+shift+2")
        start.wait_for_report(lambda v: v.get("window") == "main-1" and v.get("menu") == "fmt:h2",
                              what="fmt:h2 in main-1")
        start.wait_for_report(lambda v: v.get("window") == "main" and v.get("menu") == "fmt:h2",
                              what="fmt:h2 in main")
        self.assertNotIn("new-window", [v["menu"] for v in start.reports(lambda v: "menu" in v)])

        # The changed global shortcut (no menu item has it) opens the capture window.
        xdotool("key", "ctrl+alt+k")
        capture = self.started(start, "capture")
        self.assertEqual((capture["innerWidth"], capture["innerHeight"]), (420, 270))
        [capture_window] = windows_named("New note")
        x, y, width, height = geometry(capture_window)
        self.assertEqual((width, height), (420, 270))
        self.assertEqual((x, y), ((self.SCREEN[0] - 420) // 2, (self.SCREEN[1] - 270) // 2))
        # Above the others, off the taskbar, no title bar or border, and a fixed size: the
        # hints a window manager reads.
        hints = subprocess.run(["xprop", "-id", capture_window, "_NET_WM_STATE", "_MOTIF_WM_HINTS",
                                "WM_NORMAL_HINTS"], capture_output=True, text=True, timeout=10).stdout
        self.assertRegex(hints, r"_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_ABOVE")
        self.assertRegex(hints, r"_NET_WM_STATE\(ATOM\) = .*_NET_WM_STATE_SKIP_TASKBAR")
        self.assertIn("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0,", hints)  # decorations: none
        self.assertIn("minimum size: 420 by 270", hints)
        self.assertIn("maximum size: 420 by 270", hints)
        xdotool("key", "ctrl+alt+k")  # a second press brings the same window up
        time.sleep(0.3)
        self.assertEqual(len(start.reports(lambda v: v.get("window") == "capture" and v.get("started"))), 1)

        # The capture road: the capture page hands a note over; only the window main takes it.
        press(capture_window, "Return")
        shown = start.wait_for_report(lambda v: v.get("window") == "capture" and "shown" in v, what="shown")
        self.assertEqual(shown["shown"], {"ok": True, "value": None})
        taken = start.wait_for_report(lambda v: "taken" in v, what="taken")
        self.assertEqual(taken, {"window": "main", "ready": None, "taken": {"ok": True, "value": "captured.md"}})
        time.sleep(0.3)
        self.assertEqual(len(start.reports(lambda v: "taken" in v)), 1)

        start.process.send_signal(signal.SIGTERM)
        start.finish()
        self.assertEqual(start.status, 0, start.stderr)
        self.assertEqual(start.leftovers, [])

        # A restart remembers the changed shortcut.
        again = Start(HOST, os.path.join(HERE, "pages-windows"), root=start.root)
        try:
            main = self.started(again, "main")
            self.assertEqual(main["shortcutBefore"], {"ok": True, "value": "Ctrl+Alt+K"})
            windows_named("Orvane")
            xdotool("key", "ctrl+alt+k")
            self.started(again, "capture")
            again.process.send_signal(signal.SIGTERM)
            again.finish()
            self.assertEqual(again.status, 0, again.stderr)
            self.assertEqual(again.leftovers, [])
        finally:
            if again.process.poll() is None:
                again.process.kill()
                again.finish()


if __name__ == "__main__":
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"e2e: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)
