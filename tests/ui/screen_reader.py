#!/usr/bin/python3
"""The program as a screen reader meets it, through the desktop's accessibility
bus (AT-SPI): an X server, a session bus and the accessibility bus of the
test's own, the program reading the demo card from the simulator behind a
pcscd of the test's own. Every control of the window and its dialogs has a
role and a German name; the pages, the archive list and the terminal-name
dialog are reached and used through accessibility actions alone; a new
status text is announced as a change of the status line's name.

    screen_reader.py PROGRAM SIMULATOR HARNESS CARD
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time


def start_x_server():
    """Xvfb on a free display, its socket in a /tmp of its own (so no shared
    socket name is taken); clients reach it through the abstract socket. An
    X server of another test that is just ending may still hold that socket
    of the display chosen: then the next one."""
    for _ in range(5):
        server, display = start_x_server_once()
        if subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0:
            return server, display
        server.terminate()
        server.wait()
    sys.exit("Xvfb could not be reached")


def start_x_server_once():
    read_end, write_end = os.pipe()
    command = ["unshare", "--mount"]
    if os.geteuid() != 0:
        command.append("--map-root-user")
    command += ["sh", "-c", "mount -t tmpfs tmpfs /tmp && exec Xvfb -displayfd %d -screen 0 1280x1024x24 "
                "-nolisten tcp" % write_end]
    server = subprocess.Popen(command, pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 1)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        sys.exit("Xvfb did not start")
    return server, ":" + number.decode().strip()


def start_buses(work):
    """A session bus on a socket in work, and the accessibility bus that
    at-spi-bus-launcher starts beside it (in XDG_RUNTIME_DIR, also work)."""
    address = "unix:path=" + os.path.join(work, "session-bus")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--address=" + address],
                           stderr=subprocess.DEVNULL)
    for _ in range(100):
        if os.path.exists(os.path.join(work, "session-bus")):
            break
        time.sleep(0.05)
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                stderr=subprocess.DEVNULL)
    return [launcher, bus]


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok


def wait_for(condition, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = condition()
        except Exception:  # a node that went away while it was looked at
            found = None
        if found:
            return found
        time.sleep(0.1)
    return None


# Containers and content: they need no name of their own (a list item or a
# cell is named by its text, which may be empty).
UNNAMED_ROLES = {"filler", "panel", "layered pane", "scroll pane", "viewport", "separator", "table cell",
                 "list item", "popup menu", "application", "redundant object", "text"}
# A name that is an object name (camelCase), not words for a person.
OBJECT_NAME = re.compile(r"^[a-z]+[A-Z]\w*$")


def nodes(node):
    yield node
    for child in node:
        if child is not None:
            yield from nodes(child)


def find(root, role, name=None, showing=False):
    import pyatspi
    for node in nodes(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            if not showing or node.getState().contains(pyatspi.STATE_SHOWING):
                return node
    return None


def check_names(root, where, checks):
    """Every node a screen reader lands on (all but the hidden ones) has a
    known role and a name in words."""
    import pyatspi
    for node in nodes(root):
        if not node.getState().contains(pyatspi.STATE_VISIBLE):
            continue
        role = node.getRoleName()
        checks.expect(role != "unknown", "%s: an element of role \"unknown\" (%r)" % (where, node.name))
        if role in UNNAMED_ROLES:
            continue
        checks.expect(node.name.strip() != "", "%s: a %s without a name, in a %s with %s" % (
            where, role, node.parent.getRoleName(), [(c.getRoleName(), c.name) for c in node.parent]))
        checks.expect(not OBJECT_NAME.match(node.name), "%s: a %s named %r, an object name" % (where, role,
                                                                                              node.name))


def press(node):
    action = node.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press"))


def run(checks):
    import pyatspi
    from gi.repository import GLib

    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for(lambda: next((a for a in desktop if a is not None and a.name == "Zentavo"), None))
    if not checks.expect(app is not None, "the program is not on the accessibility bus"):
        return
    window = app[0]
    status = wait_for(lambda: find(window, "label", "Guthaben: 135,45 EUR"))
    if not checks.expect(status is not None, "no status line named \"Guthaben: 135,45 EUR\" after the read"):
        return
    check_names(app, "the window", checks)
    menu_bar = find(window, "menu bar")
    for item in menu_bar:
        checks.expect(item.getState().contains(pyatspi.STATE_SHOWING),
                      "the menu bar holds %r, a menu that is never shown" % item.name)

    # "Karte neu lesen" through its menu entry: the status line says each step
    # by a change of its name, down to the balance again.
    announced = []

    def heard(event):
        # The event names the status line; a screen reader asks it for its
        # name, as here.
        if event.source.getRoleName() != "label":
            return
        if not announced or announced[-1] != event.source.name:
            announced.append(event.source.name)
        if announced[-1].startswith("Guthaben:") and len(announced) > 1:
            pyatspi.Registry.stop()

    pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name")
    GLib.timeout_add(100, lambda: press(find(window, "menu item", "Karte neu lesen")) and False)
    GLib.timeout_add(20000, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "object:property-change:accessible-name")
    steps = ["Lese Systemdaten ...", "Lese Kartendaten ...", "Lese Börsendaten ...", "Lese Ladevorgänge ...",
             "Lese Abbuchungsvorgänge ..."]
    checks.expect([text for text in announced if text.startswith("Lese")] == steps and
                  announced[-1:] == ["Guthaben: 135,45 EUR"],
                  "the status texts of a read were not announced in turn: %r" % announced)

    # Each page through its tab.
    pages = {"Kartendaten": ("list", "Kartendaten"), "Buchungen": ("tree", "Buchungen"),
             "Verlauf": ("filler", "Verlauf des Kartenguthabens"), "System": ("list", "Systemdaten")}
    for tab_name, (role, name) in pages.items():
        press(find(window, "page tab", tab_name))
        page = wait_for(lambda: find(window, role, name, showing=True))
        if checks.expect(page is not None, "pressing the tab %r does not show its page" % tab_name):
            check_names(page.parent, "the page " + tab_name, checks)

    # Naming a terminal: a row chosen on the transactions page, the button,
    # the dialog's field and its OK.
    press(find(window, "page tab", "Buchungen"))
    table = wait_for(lambda: find(window, "tree", "Buchungen", showing=True)).queryTable()
    row = next(r for r in range(table.nRows) if table.getAccessibleAt(r, 4).name == "2800000004711023001")
    table.addRowSelection(row)
    button = find(window, "push button", "Terminalname für selektierten Eintrag setzen")
    checks.expect(wait_for(lambda: button.getState().contains(pyatspi.STATE_ENABLED)) is not None,
                  "selecting a row does not enable the terminal-name button")
    press(button)
    dialog = wait_for(lambda: next((w for w in app if w.getRoleName() == "dialog"), None))
    if checks.expect(dialog is not None, "the terminal-name dialog does not open"):
        check_names(dialog, "the terminal-name dialog", checks)
        field = find(dialog, "text")
        checks.expect(field is not None and field.name != "", "the terminal-name field has no name")
        field.queryEditableText().setTextContents("Bäckerei am Dom")
        press(find(dialog, "push button", "OK"))
        checks.expect(wait_for(lambda: table.getAccessibleAt(row, 5).name == "Bäckerei am Dom") is not None,
                      "the name given in the dialog is not in the row: %r" % table.getAccessibleAt(row, 5).name)

    # The about box through "Über...", closed by its button: the menu entry
    # answers at once, though its dialog runs until it is closed.
    press(find(window, "menu item", "Über..."))
    about = wait_for(lambda: next((w for w in app if w.getRoleName() == "dialog"), None))
    if checks.expect(about is not None, "the about box does not open"):
        check_names(about, "the about box", checks)
        press(find(about, "push button"))
        checks.expect(wait_for(lambda: not about.getState().contains(pyatspi.STATE_SHOWING)) is not None,
                      "the about box's button does not close it")

    # "Archiv öffnen...": the list, a row chosen, "Öffnen".
    press(find(window, "menu item", "Archiv öffnen..."))
    archives = wait_for(lambda: next((w for w in app if w.name == "Kartenarchive"), None))
    if checks.expect(archives is not None, "the archive list does not open"):
        check_names(archives, "the archive list", checks)
        listed = find(archives, "tree", "Kartenarchive").queryTable()
        checks.expect(listed.nRows == 1 and listed.getAccessibleAt(0, 0).name == "0012345678",
                      "the archive list does not show the demo card's archive")
        listed.addRowSelection(0)
        press(find(archives, "push button", "Öffnen"))
        checks.expect(wait_for(lambda: find(window, "label", "Archiv von Karte 0012345678 (nicht eingesteckt)"))
                      is not None, "the archive chosen is not shown")


def main():
    program, simulator, harness, card = sys.argv[1:5]
    work = tempfile.mkdtemp(prefix="zentavo-screen-reader-")
    os.chmod(work, 0o700)
    started = []
    harness_dir = os.path.join(work, "pcscd")
    try:
        subprocess.run([harness, "start", harness_dir], check=True, stdout=subprocess.DEVNULL)
        port = next(line.split("=", 1)[1].strip() for line in open(os.path.join(harness_dir, "state"))
                    if line.startswith("port="))
        # A card that takes its time, 60 ms a command: each step of a read
        # stays on the status line long enough to be heard.
        started.append(subprocess.Popen([simulator, "--profile", card, "--port", port, "--delay", "60"]))
        server, display = start_x_server()
        started.append(server)
        home = os.path.join(work, "home")
        os.mkdir(home)
        with open(os.path.join(home, "zvm.ini"), "wb") as settings:
            settings.write(b"[FORM]\r\ndm = 0\r\n")
        os.environ.update({"DISPLAY": display, "XDG_RUNTIME_DIR": work, "QT_QPA_PLATFORM": "xcb",
                           "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "LC_ALL": "de_DE.UTF-8",
                           "PCSCLITE_CSOCK_NAME": os.path.join(harness_dir, "run", "pcscd.comm"),
                           "ZENTAVO_HOME": home + "/"})
        started[:0] = start_buses(work)
        started.insert(0, subprocess.Popen([program]))
        checks = Checks()
        run(checks)
    finally:
        for process in started:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        subprocess.run([harness, "stop", harness_dir], stdout=subprocess.DEVNULL)
        subprocess.run(["rm", "-rf", work])
    for failure in checks.failures:
        print("FAILED: " + failure)
    if checks.failures:
        sys.exit(1)
    print("a screen reader finds every control named and reaches the pages, the archive list and the "
          "terminal-name dialog")


if __name__ == "__main__":
    main()
