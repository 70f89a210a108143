"""Drives pelmora-client as a user would, for the screen tests.

Each Client runs the real program on a virtual X display of its own (xvfb-run), with a configuration
folder of its own and the frame probe switched on: every frame the client appends one JSON line that
lists what its UI toolkit drew (kind, text key, text, rectangle in window pixels, state). The driver
waits on conditions over those lines, clicks and types with xdotool at the rectangles they give, and
takes screenshots of the X screen whose pixels the tests probe.

Environment: PELMORA_CLIENT (the program), PELMORA_SCREENSHOTS (where screenshots go; default
build/test-screenshots beside the program's build folder), PELMORA_UI_TIMEOUT (seconds a wait may take,
default 60).
"""

import atexit
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import zlib


def _default_timeout():
    return float(os.environ.get("PELMORA_UI_TIMEOUT", "60"))


# A paced wait's time-out counts seconds of a client that draws at its pace. On a busy machine the
# client draws late, and what a wait expects of it (its bots' moves, its animations, a reply it handles
# between frames) comes as late: while it has drawn fewer than SLOW_FPS frames a second since the wait
# began, the wait goes on, up to STARVED_FACTOR times its time-out. A client that draws on and still does
# not show the condition is given no more than the time-out. Waits on the default time-out are paced; a
# wait given a time-out of its own (often one that may run out, as a probe of what the screen does) is
# paced only when asked.
SLOW_FPS = 15
STARVED_FACTOR = 4


class DriverError(AssertionError):
    """A wait ran out, the client ended, or a widget was not where the test expected it."""


# ---- Probe lines ----------------------------------------------------------------------------------------

class Item:
    """One recorded widget of a probe frame."""

    def __init__(self, data):
        self.kind = data["kind"]
        self.key = data["key"]
        self.text = data["text"]
        self.rect = tuple(data["rect"])
        self.enabled = data["enabled"]
        self.field = data["field"]
        self.focus = data["focus"]
        # The index among the frame's items of the panel the item lies on (-1: none), and whether the
        # toolkit shortened its text with an ellipsis.
        self.panel = data.get("panel", -1)
        self.cut = data.get("cut", False)

    @property
    def centre(self):
        x, y, w, h = self.rect
        return (x + w / 2.0, y + h / 2.0)

    def contains(self, other):
        """Whether the other item's rectangle lies within this one's."""
        x, y, w, h = self.rect
        ox, oy, ow, oh = other.rect
        return ox >= x - 0.5 and oy >= y - 0.5 and ox + ow <= x + w + 0.5 and oy + oh <= y + h + 0.5

    def __repr__(self):
        return "Item(%s %r %r %s%s)" % (self.kind, self.key, self.text, [round(v, 1) for v in self.rect],
                                         "" if self.enabled else " disabled")


class Frame:
    """One probe line."""

    def __init__(self, data):
        self.number = data["frame"]
        self.clock = data["clock"]
        self.screen = data["screen"]
        self.mode = data["mode"]
        self.window = tuple(data["window"])
        self.scale = data["scale"]
        self.items = [Item(item) for item in data["items"]]
        self.data = data  # the probe line as read, for reports

    def find(self, key=None, kind=None, text=None, within=None):
        """The items that match every given condition, in drawing order."""
        found = []
        for item in self.items:
            if key is not None and item.key != key:
                continue
            if kind is not None and item.kind != kind:
                continue
            if text is not None and item.text != text:
                continue
            if within is not None and not within.contains(item):
                continue
            found.append(item)
        return found

    def one(self, key=None, kind=None, text=None, within=None):
        """The single matching item; a DriverError when there is none or more than one."""
        found = self.find(key=key, kind=kind, text=text, within=within)
        if len(found) != 1:
            raise DriverError("%d items match key=%r kind=%r text=%r in frame %d (%s, mode %d): %s" % (
                len(found), key, kind, text, self.number, self.screen, self.mode, self.summary()))
        return found[0]

    def has(self, key=None, kind=None, text=None, within=None):
        return bool(self.find(key=key, kind=kind, text=text, within=within))

    def summary(self):
        return ", ".join(repr(item) for item in self.items if item.kind != "panel")


class ProbeReader:
    """Reads the probe file as the client appends to it; keeps the newest complete frame."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.pending = b""
        self.latest = None

    def poll(self):
        try:
            with open(self.path, "rb") as stream:
                stream.seek(self.offset)
                chunk = stream.read()
        except FileNotFoundError:
            return self.latest
        self.offset += len(chunk)
        data = self.pending + chunk
        lines = data.split(b"\n")
        self.pending = lines.pop()  # a line still being written
        for line in lines:
            if line.strip():
                self.latest = self.make_frame(json.loads(line.decode("utf-8")))
                self.frame_read(self.latest)
        return self.latest

    def make_frame(self, data):
        return Frame(data)

    def frame_read(self, frame):
        """Called with every frame read, in order."""


# ---- Images ---------------------------------------------------------------------------------------------

class Image:
    """An RGB screenshot."""

    def __init__(self, width, height, rgb, path=None):
        self.width = width
        self.height = height
        self.rgb = rgb
        self.path = path
        # A screenshot of the client: the newest probe frames before and after it was taken. What it shows
        # lies between them; while the client goes on (bots playing), only what both show is in the picture.
        self.frames = ()

    def shows(self, condition):
        """Whether condition(frame) held in the frames before and after the screenshot, so in the picture
        (False for an image taken without them)."""
        return bool(self.frames) and all(condition(frame) for frame in self.frames)

    def pixel(self, x, y):
        x = int(x)
        y = int(y)
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise DriverError("pixel (%d, %d) lies outside the %dx%d screenshot" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def near(self, x, y, colour, tolerance=6):
        return max(abs(a - b) for a, b in zip(self.pixel(x, y), colour)) <= tolerance

    def count(self, rect, colour, tolerance=6):
        """How many pixels of the rectangle (window pixels) have the colour."""
        x0, y0, w, h = (int(round(v)) for v in rect)
        n = 0
        for y in range(max(y0, 0), min(y0 + h, self.height)):
            for x in range(max(x0, 0), min(x0 + w, self.width)):
                i = (y * self.width + x) * 3
                if (abs(self.rgb[i] - colour[0]) <= tolerance and abs(self.rgb[i + 1] - colour[1]) <= tolerance
                        and abs(self.rgb[i + 2] - colour[2]) <= tolerance):
                    n += 1
        return n

    def save_png(self, path):
        rows = bytearray()
        stride = self.width * 3
        for y in range(self.height):
            rows.append(0)
            rows += self.rgb[y * stride:(y + 1) * stride]

        def chunk(kind, payload):
            body = kind + payload
            return struct.pack(">I", len(payload)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 6))
                + chunk(b"IEND", b""))
        tmp = path + ".tmp"
        with open(tmp, "wb") as stream:
            stream.write(data)
        os.replace(tmp, path)
        self.path = path


def parse_ppm(data):
    """A binary PPM (P6, 8 bits) as (width, height, rgb bytes)."""
    fields = []
    i = 0
    while len(fields) < 4:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b"#":
            while data[i:i + 1] not in (b"\n", b""):
                i += 1
            continue
        start = i
        while not data[i:i + 1].isspace():
            i += 1
        fields.append(data[start:i])
    i += 1  # the single blank after the maximum value
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise DriverError("the screenshot is not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    rgb = data[i:i + width * height * 3]
    if len(rgb) != width * height * 3:
        raise DriverError("the screenshot is cut short")
    return width, height, rgb


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_xlib = []
_xlib_lock = threading.Lock()  # XOpenDisplay reads XAUTHORITY from this process's environment


def _load_xlib():
    if not _xlib:
        try:
            lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        except OSError:
            lib = None
        if lib is not None:
            lib.XOpenDisplay.restype = ctypes.c_void_p
            lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
            lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
            lib.XDefaultRootWindow.restype = ctypes.c_ulong
            lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            lib.XDefaultScreen.argtypes = [ctypes.c_void_p]
            lib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
            lib.XGetImage.restype = ctypes.POINTER(_XImage)
            lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        _xlib.append(lib)
    return _xlib[0]


def grab_screen(xenv):
    """The X screen of the environment's display as (width, height, rgb bytes), read in this process with
    one request to the server, or None where libX11 cannot do it (the caller falls back on import). On a
    busy machine starting ImageMagick's import takes seconds, longer than a short-lived widget lasts."""
    lib = _load_xlib()
    if lib is None:
        return None
    with _xlib_lock:
        saved = os.environ.get("XAUTHORITY")
        if xenv.get("XAUTHORITY"):
            os.environ["XAUTHORITY"] = xenv["XAUTHORITY"]
        try:
            display = lib.XOpenDisplay(xenv.get("DISPLAY", "").encode())
        finally:
            if saved is None:
                os.environ.pop("XAUTHORITY", None)
            else:
                os.environ["XAUTHORITY"] = saved
    if not display:
        return None
    try:
        screen = lib.XDefaultScreen(display)
        width, height = lib.XDisplayWidth(display, screen), lib.XDisplayHeight(display, screen)
        all_planes = ctypes.c_ulong(-1).value
        z_pixmap = 2
        image = lib.XGetImage(display, lib.XDefaultRootWindow(display), 0, 0, width, height, all_planes, z_pixmap)
        if not image:
            return None
        try:
            x = image.contents
            # A 24-bit screen in 32-bit pixels, least significant byte first: blue, green, red, pad.
            if (x.bits_per_pixel != 32 or x.byte_order != 0 or x.red_mask != 0xFF0000 or x.green_mask != 0xFF00
                    or x.blue_mask != 0xFF):
                return None
            stride = x.bytes_per_line
            raw = ctypes.string_at(x.data, stride * x.height)
        finally:
            lib.XDestroyImage(image)
    finally:
        lib.XCloseDisplay(display)
    if len(raw) != width * height * 4:
        raw = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
    rgb = bytearray(width * height * 3)
    rgb[0::3] = raw[2::4]
    rgb[1::3] = raw[1::4]
    rgb[2::3] = raw[0::4]
    return width, height, bytes(rgb)


def capture(xenv):
    """The X screen as (width, height, rgb bytes): read through libX11, else with ImageMagick's import."""
    grabbed = grab_screen(xenv)
    if grabbed is not None:
        return grabbed
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=xenv, check=True,
                          timeout=_default_timeout(), stdout=subprocess.PIPE).stdout
    return parse_ppm(data)


# ---- The client -----------------------------------------------------------------------------------------

def screenshots_dir():
    folder = os.environ.get("PELMORA_SCREENSHOTS")
    if not folder:
        client = os.environ.get("PELMORA_CLIENT", "")
        build = os.path.dirname(os.path.dirname(os.path.abspath(client))) if client else os.getcwd()
        folder = os.path.join(build, "test-screenshots")
    os.makedirs(folder, exist_ok=True)
    return folder



# The process groups of the clients started and not yet stopped. The wrapper (xvfb-run) can end before
# what it started: a client that outlives its wrapper, or its X server, would otherwise go on running (and
# drawing on every core) long after the test. Whatever is left of a group is ended when the client is
# stopped, and at the latest when the test program exits.
_groups = set()


def _group_alive(group):
    try:
        os.killpg(group, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def _end_group(group, grace=5.0):
    deadline = time.monotonic() + grace
    while _group_alive(group) and time.monotonic() < deadline:
        time.sleep(0.05)
    if _group_alive(group):
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            pass


@atexit.register
def _end_groups():
    for group in list(_groups):
        try:
            os.killpg(group, signal.SIGKILL)
        except ProcessLookupError:
            pass
    _groups.clear()


class Client:
    """One pelmora-client process on its own virtual screen of width × height pixels."""

    # Settings every test client starts with: the game server is a closed port of this machine (nothing
    # is ever sent elsewhere) and the language is fixed.
    BASE_SETTINGS = {
        "language": "fr",
        "server_host": "127.0.0.1",
        "server_port": "9",
        "server_tls": "0",
    }

    def __init__(self, name, width=1280, height=720, args=(), config_dir=None, env=None, settings=None):
        self.name = name
        self.width = width
        self.height = height
        self.program = os.environ.get("PELMORA_CLIENT")
        if not self.program or not os.path.exists(self.program):
            raise DriverError("PELMORA_CLIENT does not name the client program: %r" % self.program)
        self.work = tempfile.mkdtemp(prefix="pelmora-ui-")
        self.config_dir = config_dir or os.path.join(self.work, "config")
        os.makedirs(self.config_dir, exist_ok=True)
        self.probe_path = os.path.join(self.work, "probe.jsonl")
        self.display_info = os.path.join(self.work, "display")
        self.log_path = os.path.join(self.work, "client.log")
        self.args = list(args)
        self.extra_env = dict(env or {})
        self.settings = dict(self.BASE_SETTINGS)
        self.settings.update(settings or {})
        self.process = None
        self.xenv = None
        self.window = None
        self.probe = ProbeReader(self.probe_path)
        self.shots = screenshots_dir()

    # Life cycle.

    def start(self):
        os.makedirs(self.data_path(), exist_ok=True)
        settings_file = self.data_path("settings.ini")
        if not os.path.exists(settings_file):
            with open(settings_file, "w", encoding="utf-8") as stream:
                for key, value in self.settings.items():
                    stream.write("%s = %s\n" % (key, value))
        env = dict(os.environ)
        env.update({
            "XDG_CONFIG_HOME": self.config_dir,
            "PELMORA_UI_PROBE": self.probe_path,
            "LP_NUM_THREADS": "2",
            "SDL_AUDIODRIVER": "dummy",
        })
        env.pop("SDL_VIDEODRIVER", None)
        env.update(self.extra_env)
        # The shell line tells the driver which display and authority file xvfb-run chose, then becomes
        # the client. -noreset keeps the server up between clients (xdotool connects and leaves). -r turns
        # the server's key repeat off: on a loaded machine xdotool's release of a typed key can come late
        # enough for the server to repeat it ("hello" arriving as "hellllllo").
        announce = 'printf "%s\\n%s\\n" "$DISPLAY" "$XAUTHORITY" > "$0.tmp" && mv "$0.tmp" "$0" && exec "$@"'
        command = ["xvfb-run", "-a", "-s", "-screen 0 %dx%dx24 -noreset -r" % (self.width, self.height),
                   "sh", "-c", announce, self.display_info,
                   self.program, "--new-instance", "--no-register"] + self.args
        # xvfb-run -a takes the first display number without a lock file; tests starting at the same
        # moment can pick the same one, and the later server then gives up at once, or the client is
        # handed a display that another test's server holds (and refuses us). Either way it starts again.
        for attempt in range(5):
            self.log = open(self.log_path, "wb")
            self.process = subprocess.Popen(command, env=env, stdout=self.log, stderr=subprocess.STDOUT,
                                            start_new_session=True)
            _groups.add(self.process.pid)
            self._wait_until(lambda: os.path.exists(self.display_info) or self.process.poll() is not None,
                             "the virtual display to start", may_end=True)
            if os.path.exists(self.display_info):
                with open(self.display_info) as stream:
                    display, authority = stream.read().split("\n")[:2]
                self.xenv = dict(os.environ, DISPLAY=display, XAUTHORITY=authority)
                # The window first: pointer moves before the client has connected would be lost.
                try:
                    self.window = self._xdotool_output(["search", "--sync", "--name", "^Pelmora"]).split()[0]
                    break
                except subprocess.CalledProcessError:
                    pass  # the display is not ours to open
                self.stop()
                os.remove(self.display_info)
            else:
                _end_group(self.process.pid)
                _groups.discard(self.process.pid)
                self.log.close()
                self.process = None
            if attempt == 4:
                raise DriverError("the virtual display did not start; xvfb-run said:\n%s" % self.log_text())
        self.wait(lambda f: True, "the first probe frame")
        self.frames(2)
        return self

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        if self.process is not None:
            _end_group(self.process.pid)
            _groups.discard(self.process.pid)
            self.log.close()
        self.process = None

    def wait_exit(self, timeout=None):
        """Waits for the client to end by itself (its quit button); its exit status."""
        self._wait_until(lambda: self.process.poll() is not None, "the client to end", timeout, may_end=True)
        code = self.process.returncode
        _end_group(self.process.pid)
        _groups.discard(self.process.pid)
        self.log.close()
        self.process = None
        return code

    def cleanup(self):
        self.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.cleanup()
            raise

    def __exit__(self, *exc):
        self.cleanup()
        return False

    def log_text(self):
        try:
            with open(self.log_path, "rb") as stream:
                return stream.read().decode("utf-8", "replace")
        except OSError:
            return ""

    # Waiting.

    def _drawn(self):
        """The number of the newest frame read so far (-1 before the first)."""
        return self.probe.latest.number if self.probe.latest is not None else -1

    def _wait_until(self, condition, what, timeout=None, may_end=False, paced=None):
        """Polls the condition until it holds; a DriverError when the time runs out (for a paced wait,
        lengthened while the client draws slowly, see SLOW_FPS) or, unless `may_end`, when the client ends
        first."""
        budget = timeout or _default_timeout()
        paced = timeout is None if paced is None else paced
        start = time.monotonic()
        first = self._drawn()
        while True:
            if condition():
                return
            if not may_end and self.process is not None and self.process.poll() is not None:
                raise DriverError("the client ended (status %s) while waiting for %s; its output:\n%s" % (
                    self.process.returncode, what, self.log_text()[-4000:]))
            elapsed = time.monotonic() - start
            if elapsed > budget:
                if self.process is not None and self.process.poll() is None:
                    self.probe.poll()
                drawn = self._drawn() - first
                starved = paced and self.process is not None and drawn < budget * SLOW_FPS
                if not starved or elapsed > budget * STARVED_FACTOR:
                    raise DriverError("timed out waiting for %s (%.0f s, %d frames drawn)" % (what, elapsed, drawn))
            time.sleep(0.02)

    def frame(self):
        """The newest probe frame."""
        latest = self.probe.poll()
        if latest is None:
            raise DriverError("no probe frame yet")
        return latest

    def wait(self, condition, what, timeout=None, paced=None):
        """Waits until the newest frame satisfies condition(frame); gives that frame. See _wait_until for
        `paced`."""
        result = []

        def check():
            latest = self.probe.poll()
            if latest is not None and condition(latest):
                result.append(latest)
                return True
            return False

        try:
            self._wait_until(check, what, timeout, paced=paced)
        except DriverError as error:
            latest = self.probe.latest
            if latest is not None:
                raise DriverError("%s; the last frame %d (%s, mode %d, window %s): %s" % (
                    error, latest.number, latest.screen, latest.mode, latest.window, latest.summary())) from None
            raise
        return result[0]

    def frames(self, count=2):
        """Waits until `count` more frames have been drawn; gives the last."""
        start = self.frame().number
        return self.wait(lambda f: f.number >= start + count, "%d more frames" % count)

    def wait_item(self, key=None, kind=None, text=None, what=None):
        """Waits for an item to be drawn; gives the first that matches."""
        frame = self.wait(lambda f: f.has(key=key, kind=kind, text=text),
                          what or "an item key=%r kind=%r text=%r" % (key, kind, text))
        return frame.find(key=key, kind=kind, text=text)[0]

    def wait_file(self, path, what=None):
        """Waits for a file of the client to appear."""
        self._wait_until(lambda: os.path.exists(path), what or path)

    # Input.

    def _xdotool(self, args):
        subprocess.run(["xdotool"] + args, env=self.xenv, check=True, timeout=_default_timeout(),
                       stdout=subprocess.DEVNULL)

    def _xdotool_output(self, args):
        return subprocess.run(["xdotool"] + args, env=self.xenv, check=True, timeout=_default_timeout(),
                              stdout=subprocess.PIPE).stdout.decode()

    def move(self, x, y):
        # Relative to the window: without a window manager it may sit off the screen's origin.
        self._xdotool(["mousemove", "--window", self.window, str(int(round(x))), str(int(round(y)))])
        self.frames(2)

    def park(self):
        """Moves the pointer to the bottom-right corner, off every widget."""
        self.move(self.frame().window[0] - 1, self.frame().window[1] - 1)

    def click_at(self, x, y, ends=False):
        """Moves there, lets the client see the pointer, then presses and releases the left button. With
        `ends` the click is expected to end the client (the quit button): nothing more is waited for."""
        self.move(x, y)
        self._xdotool(["mousedown", "1"])
        if ends:
            try:
                self._xdotool(["mouseup", "1"])
            except subprocess.CalledProcessError:
                # The client may end on the press, and xvfb-run's server with it, before xdotool has sent
                # the release (a race a busy machine loses): then there is no display left to release on.
                self._wait_until(lambda: self.process.poll() is not None, "the client to end after the press",
                                 may_end=True)
            return None
        self.frames(1)
        self._xdotool(["mouseup", "1"])
        return self.frames(2)

    def click(self, item, ends=False):
        if not item.enabled:
            raise DriverError("%r is disabled" % item)
        x, y = item.centre
        return self.click_at(x, y, ends)

    def click_key(self, key, kind="button", index=0, ends=False):
        """Clicks the index-th item of the key (in drawing order) in the newest frame."""
        frame = self.frame()
        found = frame.find(key=key, kind=kind)
        if len(found) <= index:
            raise DriverError("no %s %r (#%d) in frame %d (%s, mode %d): %s" % (
                kind, key, index, frame.number, frame.screen, frame.mode, frame.summary()))
        return self.click(found[index], ends)

    def type_text(self, text):
        self._xdotool(["type", "--delay", "40", text])
        return self.frames(2)

    def key(self, name):
        self._xdotool(["key", name])
        return self.frames(2)

    def resize(self, width, height):
        """Gives the window that size at the screen's origin, so that screenshots of the screen show it."""
        self._xdotool(["windowsize", self.window, str(width), str(height)])
        self._xdotool(["windowmove", self.window, "0", "0"])
        return self.wait(lambda f: f.window == (width, height), "the window to become %dx%d" % (width, height))

    # Screenshots.

    def screenshot(self, name):
        """The X screen, kept as NAME.png among the test screenshots. The probe line of a frame is written
        before the frame is shown, so two more frames are waited for first."""
        before = self.frames(2)
        width, height, rgb = capture(self.xenv)
        after = self.probe.poll()
        image = Image(width, height, rgb)
        image.frames = (before, after)
        image.save_png(os.path.join(self.shots, name + ".png"))
        return image

    # Files of the client.

    def data_path(self, *parts):
        """A path inside the client's per-user data folder."""
        return os.path.join(self.config_dir, "pelmora", *parts)

    def read_settings(self):
        """The client's settings.ini as a dictionary (comment lines left out)."""
        values = {}
        with open(self.data_path("settings.ini"), encoding="utf-8") as stream:
            for line in stream:
                line = line.strip()
                if not line or line.startswith("#") or "=" not in line:
                    continue
                key, value = line.split("=", 1)
                values[key.strip()] = value.strip()
        return values


def save_info(path):
    """What a save or replay file holds, read with the client's own save codec (pelmora-save-info)."""
    tool = os.environ.get("PELMORA_SAVE_INFO")
    if not tool:
        raise DriverError("PELMORA_SAVE_INFO does not name the save reader")
    result = subprocess.run([tool, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=_default_timeout())
    if result.returncode != 0:
        raise DriverError("%s cannot be read: %s" % (path, result.stderr.decode(errors="replace").strip()))
    return json.loads(result.stdout.decode("utf-8"))


# ---- A way forward for a seat that may act ---------------------------------------------------------------

# The engine's action alternatives, as the game member's "legal" list numbers them, that each button of the
# action bar and of the open-offers panel (where a seat answers, confirms or withdraws an offer) leads to,
# by the key of the button or of its label. The camera button leads to none.
BAR_ACTIONS = {
    "trade.counter": {13},
    "trade.accept": {14},
    "trade.reject": {15},
    "trade.with": {16},
    "trade.cancel": {17},
    "action.roll": {0},
    "action.road": {2, 35},
    "action.ship": {19},
    "action.knight": {22, 23, 24, 25, 26},
    "action.settlement": {1},
    "action.city": {3},
    "action.wall": {27},
    "action.buy_card": {4},
    "action.progress": {29},
    "action.improve": {28},
    "action.dev_cards": {5, 6, 7, 8},
    "action.bank": {11},
    "action.trade": {12},
    "action.move_ship": {20},
    "action.end_turn": {18},
    "action.pass": {18},
}
DIALOG_UNITS = 520  # every dialog of the game screen is a panel this wide
CONTROL_KINDS = ("button", "selectable", "stepper", "checkbox", "field")


def dead_end(frame):
    """Why the game frame leaves a seat that may act with nothing to click, or None when it does not.

    While the game member says a local human seat may act (canAct), no bot is being stepped for it
    (botWait) and the seat has legal actions, at least one must hold: a dialog is open with an enabled
    control, the board shows a target, or a button of the action bar or the open offers whose action is
    legal is enabled."""
    g = getattr(frame, "game", None)
    if frame.screen != "game" or not g or g["over"] or not g["canAct"] or g.get("botWait") or not g.get("legal"):
        return None
    if g["dialog"] != 0:
        panels = [p for p in frame.find(kind="panel") if abs(p.rect[2] - DIALOG_UNITS * frame.scale) < 1]
        if panels and any(item.enabled and item.kind in CONTROL_KINDS and panels[-1].contains(item)
                          for item in frame.items):
            return None
        return "dialog %d is open without an enabled control" % g["dialog"]
    if g["targets"]:
        return None
    legal = set(g["legal"])
    for button in frame.find(kind="button"):
        if not button.enabled:
            continue
        keys = [button.key] + [label.key for label in frame.find(kind="label") if button.contains(label)]
        if any(BAR_ACTIONS.get(key, set()) & legal for key in keys):
            return None
    return "no dialog, no board target and no enabled button of the action bar or the offers leads to a legal action"


class DeadEndError(AssertionError):
    """A probe frame left a seat that may act without a way forward (not a DriverError, so that no wait
    takes it for a condition still to come)."""


class WayForward:
    """Holds every probe frame it is given to dead_end. A click that the frame's own drawing handled (a
    dialog's confirm, a bar button) changes the game after the frame's legal actions were taken, so one
    frame may show the old list beside the new state; the next frame is made from the new state. A dead end
    that lasts into the next frame raises DeadEndError with both probe lines and a screenshot of the
    moment, taken at once, without waiting for frames, since the check runs while the probe is read."""

    def __init__(self, client=None, name="dead-end"):
        self.client = client
        self.name = name
        self.previous = None  # the last frame given, when it was a dead end

    def __call__(self, frame):
        reason = dead_end(frame)
        first, self.previous = self.previous, (frame if reason is not None else None)
        if reason is None or first is None or first.number + 1 != frame.number:
            return
        client = self.client
        shot = ""
        if client is not None and client.xenv is not None:
            try:
                width, height, rgb = capture(client.xenv)
                path = os.path.join(client.shots, "%s-%s-frame-%d.png" % (self.name, client.name, frame.number))
                Image(width, height, rgb).save_png(path)
                shot = "; screenshot %s" % os.path.basename(path)
            except (subprocess.SubprocessError, DriverError, OSError) as error:
                shot = "; no screenshot (%s)" % error
        raise DeadEndError("frames %d and %d: %s: game %s, then %s; enabled buttons %s%s" % (
            first.number, frame.number, reason, json.dumps(first.game), json.dumps(frame.game),
            [b for b in frame.find(kind="button") if b.enabled], shot))
