#!/usr/bin/env python3
"""The web remote of the built `tavo-remote --headless --web` against tavo-sim over TCP/IP on
loopback, each run with private settings and runtime folders.

page: the mixer page in headless Chromium (Selenium): it loads with every control named for a
screen reader, a fader dragged with the pointer writes the mix crosspoint on the wire, a change
made by tavoctl moves the page's fader within 100 ms of the service announcing it, a double tap or
a tap beside the cap writes nothing, the meters move, a phone-sized window needs no sideways
scrolling and keeps Monitor Out on top. With --screenshots DIR: the page at tablet size.
hostile: what bad clients get (a table): oversized header and body, a WebSocket frame over the
cap, unmasked and wrongly fragmented frames, other sites' pages, 100 connections at once, a
client that never reads; each refused, nothing written to the converter, the program responsive.
token: in a network namespace of its own with addresses outside loopback, a non-loopback listener: no start
without a token; the page, its files and the WebSocket refused without it (in Chromium too) and
served with it; 1000 wrong tokens refused, limited per address and logged a few times only.
Every process it starts is stopped, whatever happens."""

import argparse
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from control_service_test import Client, socket_path, without_display  # noqa: E402
from end_to_end_test import Failure, Session, read, report_failure, wait_for  # noqa: E402
import web_client  # noqa: E402

SKIP = 77
# Line In L into Monitor Out (outputs 4 and 5): crosspoint registers 1024 + 32 * output + input.
MIX_REGISTERS = ("write 1152 = ", "write 1184 = ")


def start_headless(s, web, env=None, token_file=None):
    """tavo-sim and `tavo-remote --headless --web ...`; the page's host and port."""
    s.write_settings(16)
    s.start("tavo-sim", [s.sim, "--tcp", "127.0.0.1", "--record", s.wire])
    args = [s.app, "--headless", "--web", web] + (["--web-token-file", token_file] if token_file else [])
    s.start("headless", args, env=env or without_display(s.env()))
    wait_for("the converter to be found", lambda: "Found nDevice [0]" in read(s.log), 30)
    out = os.path.join(s.home, "headless.out")
    wait_for("the page's address", lambda: "the mixer page is at" in read(out), 10)
    m = re.search(r"the mixer page is at http://([^/]+):(\d+)/", read(out))
    host = m.group(1).strip("[]")
    return host, int(m.group(2))


def writes(s, since):
    return [l for l in s.wire_lines()[since:] if l.startswith("write ") and not l.startswith("write 27 ")]


def browser(s, width, height):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--no-first-run",
              "--window-size=%d,%d" % (width, height), "--user-data-dir=" + os.path.join(s.home, "chromium")):
        options.add_argument(a)
    service = Service("/usr/bin/chromedriver", log_path=os.path.join(s.home, "chromedriver.out"))
    return webdriver.Chrome(service=service, options=options)


def viewport(driver, width, height):
    """The page's inner size set exactly, whatever the browser's frame takes."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 700})


def wait_page(driver, what, script, timeout=15):
    wait_for(what, lambda: driver.execute_script(script), timeout)


def slider(driver, label):
    from selenium.webdriver.common.by import By
    return driver.find_element(By.CSS_SELECTOR, '[role="slider"][aria-label="%s"]' % label)


UNNAMED_CONTROLS = """
return [...document.querySelectorAll('[role=slider], [role=meter], button, select')].filter(e => {
  const name = e.getAttribute('aria-label') || (e.closest('label') && e.closest('label').textContent.trim());
  return !name;
}).map(e => e.outerHTML.slice(0, 80));
"""

WATCH_FADER = """
const [label, wanted] = arguments;
window.fadersMoved = null;
const e = document.querySelector('[role="slider"][aria-label="' + label + '"]');
new MutationObserver(() => {
  if (e.getAttribute('aria-valuenow') === wanted && window.fadersMoved === null) window.fadersMoved = Date.now();
}).observe(e, { attributes: true });
"""


def page(s, args):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    host, port = start_headless(s, "127.0.0.1:0")
    url = "http://%s:%d/" % (host, port)
    driver = browser(s, 800, 1280)
    try:
        viewport(driver, 800, 1280)
        driver.get(url)
        wait_page(driver, "the page to show the converter's strips",
                  "return document.querySelectorAll('#sources .strip').length > 0 && document.querySelector('#converter').options.length === 1")
        if driver.title != "Tavo Remote":
            raise Failure("title %r" % driver.title)
        if driver.execute_script("return document.querySelector('#pair').value") != "Monitor Out":
            raise Failure("the page does not start on Monitor Out")
        unnamed = driver.execute_script(UNNAMED_CONTROLS)
        if unnamed:
            raise Failure("controls without a name for a screen reader: %r" % unnamed)
        print("page: loads, every control named")

        # A drag that starts on the fader's cap writes the crosspoint.
        label = "Line In L into Monitor Out level"
        fader = slider(driver, label)
        before_value = fader.get_attribute("aria-valuenow")
        before = len(s.wire_lines())
        ActionChains(driver).click_and_hold(fader).move_by_offset(0, -30).move_by_offset(0, -30).release().perform()
        wait_for("the crosspoint written", lambda: any(w.startswith(MIX_REGISTERS) for w in writes(s, before)), 5)
        if fader.get_attribute("aria-valuenow") == before_value:
            raise Failure("the fader did not move")
        odd = [w for w in writes(s, before) if not w.startswith(MIX_REGISTERS)]
        if odd:
            raise Failure("the drag wrote other registers: %r" % odd)
        print("page: a drag writes the crosspoint:", writes(s, before)[-1])

        # A double tap, and a tap beside the cap, write nothing.
        time.sleep(0.5)
        before = len(s.wire_lines())
        value = fader.get_attribute("aria-valuenow")
        ActionChains(driver).double_click(fader).perform()
        ActionChains(driver).move_to_element_with_offset(fader, 0, 80).click().perform()
        for button in ("Mute Line In L in Monitor Out", "Dim Monitor Out"):
            ActionChains(driver).double_click(driver.find_element(By.CSS_SELECTOR, 'button[aria-label="%s"]' % button)).perform()
        time.sleep(0.5)
        if fader.get_attribute("aria-valuenow") != value:
            raise Failure("a tap moved the fader")
        toggles = [w for w in writes(s, before) if not w.startswith(MIX_REGISTERS)]
        if any(w.startswith(MIX_REGISTERS) for w in writes(s, before)):
            raise Failure("a tap wrote the crosspoint: %r" % writes(s, before))
        for button in ("Mute Line In L in Monitor Out", "Dim Monitor Out"):
            pressed = driver.find_element(By.CSS_SELECTOR, 'button[aria-label="%s"]' % button).get_attribute("aria-pressed")
            if pressed != "false":
                raise Failure("a double tap left %s %s (%r)" % (button, pressed, toggles))
        print("page: a double tap and a tap beside the cap leave everything as it was")

        # tavoctl's change reaches the page within 100 ms of the service announcing it.
        watcher = Client(socket_path(s))
        try:
            watcher.call("subscribe")
            driver.execute_script(WATCH_FADER, label, "-200")
            run = subprocess.run([args.tavoctl, "mix", "Monitor Out", "Line In", "-20"], env=without_display(s.env()),
                                 capture_output=True, text=True, timeout=30)
            exited = time.time() * 1000
            if run.returncode != 0:
                raise Failure("tavoctl mix: exit %d, %r" % (run.returncode, run.stderr))
            watcher.wait_notification("tavoctl's change", lambda m: m.get("method") == "changed"
                                      and m["params"]["name"] == "Line In L -> Monitor Out", 5)
            announced = time.time() * 1000
            wait_page(driver, "the page's fader to follow", "return window.fadersMoved !== null", 5)
            moved = driver.execute_script("return window.fadersMoved")
            # The watcher's time is taken after it read the notification: an upper bound.
            if moved - exited > 100 or moved - announced > 100:
                raise Failure("the page followed %.0f ms after tavoctl ended, %.0f ms after the announcement"
                              % (moved - exited, moved - announced))
            print("page: tavoctl's change shown %.0f ms after tavoctl ended" % (moved - exited))
        finally:
            watcher.close()

        # The meters move.
        heights = set()
        for _ in range(10):
            heights.add(driver.execute_script("return [...document.querySelectorAll('.meter .bar')].map(b => b.style.height).join()"))
            time.sleep(0.1)
        if len(heights) < 3:
            raise Failure("the meters stand still: %r" % heights)
        print("page: the meters move")

        if args.screenshots:
            time.sleep(5)  # a refusal said on the status line is gone
            for name, size in (("web-remote-tablet-portrait.png", (800, 1280)), ("web-remote-tablet-landscape.png", (1280, 800))):
                viewport(driver, *size)
                time.sleep(0.5)
                driver.save_screenshot(os.path.join(args.screenshots, name))

        # A phone: nothing to scroll sideways, Monitor Out stays on top while the strips scroll.
        viewport(driver, 390, 844)
        time.sleep(0.3)
        wide = driver.execute_script("return document.documentElement.scrollWidth - window.innerWidth")
        if wide > 1:
            raise Failure("a phone must scroll %d px sideways" % wide)
        driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
        time.sleep(0.2)
        top = driver.execute_script("return document.querySelector('#monitor').getBoundingClientRect().top")
        if not 0 <= top < 200 or driver.execute_script("return window.scrollY") == 0:
            raise Failure("Monitor Out is not on top on a phone (top %r)" % top)
        if args.screenshots:
            driver.execute_script("window.scrollTo(0, 0)")
            driver.save_screenshot(os.path.join(args.screenshots, "web-remote-phone.png"))
        print("page: a phone keeps Monitor Out on top")
    finally:
        driver.quit()


def hostile(s, args):
    host, port = start_headless(s, "127.0.0.1:0")
    base = len(s.wire_lines())
    probe = web_client.WebSocket(host, port)
    if probe.call("version").get("result", {}).get("protocol") != 1:
        raise Failure("a good client is not served")
    probe.close()

    def ws_with(*frames):
        ws = web_client.WebSocket(host, port)
        for f in frames:
            ws.send_raw(f)
        return ws.close_code()

    version = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "version"}).encode()
    set_mute = json.dumps({"jsonrpc": "2.0", "id": 2, "method": "set", "params": {"name": "Monitor Out L mute", "value": "on"}}).encode()
    f = web_client.frame
    cases = [
        ("a header over the cap", lambda: web_client.http_request(host, port, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: " + b"a" * 20000 + b"\r\n\r\n")[0], 431),
        ("a body over the cap", lambda: web_client.http_request(host, port, b"POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n" + b"a" * 100000)[0], 413),
        ("not HTTP", lambda: web_client.http_request(host, port, b"\x16\x03\x01 hello\r\n\r\n")[0], 400),
        ("a path out of the page", lambda: web_client.get(host, port, "/../../etc/passwd")[0], 404),
        ("another method", lambda: web_client.http_request(host, port, b"DELETE / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")[0], 405),
        ("a name that is not loopback (DNS rebinding)", lambda: web_client.http_request(host, port, b"GET / HTTP/1.1\r\nHost: evil.example:80\r\n\r\n")[0], 403),
        ("a WebSocket from another site's page", lambda: web_client.WebSocket(host, port, headers={"Origin": "http://evil.example"}).status, 403),
        ("a frame over the cap", lambda: ws_with(f(1, b"[" + b" " * 70000 + b"]")), 1009),
        ("a message over the cap in fragments", lambda: ws_with(*[f(1 if i == 0 else 0, b" " * 30000, fin=False) for i in range(3)]), 1009),
        ("an unmasked frame", lambda: ws_with(f(1, set_mute, mask=False)), 1002),
        ("a continuation without a start", lambda: ws_with(f(0, set_mute)), 1002),
        ("a fragmented ping", lambda: ws_with(f(9, b"x", fin=False)), 1002),
        ("a new message inside a fragmented one", lambda: ws_with(f(1, set_mute[:10], fin=False), f(1, set_mute[10:])), 1002),
        ("a binary message", lambda: ws_with(f(2, set_mute)), 1003),
        ("text that is not UTF-8", lambda: ws_with(f(1, b'{"method":"\xff\xfe"}')), 1007),
    ]
    for what, act, expected in cases:
        got = act()
        if got != expected:
            raise Failure("%s: expected %r, got %r" % (what, expected, got))
        print("hostile: %s: %r" % (what, got))

    # A whole message in fragments is one line, as the protocol's framing allows.
    ws = web_client.WebSocket(host, port)
    ws.send_raw(f(1, version[:5], fin=False) + f(0, version[5:12], fin=False) + f(0, version[12:]))
    answer = json.loads(ws.receive())
    if answer.get("result", {}).get("protocol") != 1:
        raise Failure("a fragmented request answered %r" % answer)
    ws.close()

    # 100 connections at once: up to the cap served, the rest told so at once.
    socks = [socket.create_connection((host, port), timeout=10) for _ in range(100)]
    time.sleep(1)
    statuses = []
    for c in socks:
        c.setblocking(False)
        try:
            told = c.recv(65536)  # the refused are told at once, before they ask
        except BlockingIOError:
            told = b""
        c.setblocking(True)
        if not told:
            c.sendall(b"GET /style.css HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            try:
                while True:
                    chunk = c.recv(65536)
                    if not chunk:
                        break
                    told += chunk
            except (ConnectionResetError, socket.timeout):
                pass
        statuses.append(int(told[9:12]) if told.startswith(b"HTTP/1.1 ") else None)
        c.close()
    served, busy = statuses.count(200), statuses.count(503)
    if served + busy != 100 or served > 32 or served == 0:
        raise Failure("100 connections: %d served, %d refused, others %r" % (served, busy, [x for x in statuses if x not in (200, 503)]))
    print("hostile: 100 connections at once: %d served, %d refused" % (served, busy))

    # A client that asks and never reads is dropped; the others go on.
    hoarder = web_client.WebSocket(host, port)
    hoarder.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    get_all = json.dumps({"jsonrpc": "2.0", "id": 3, "method": "get"}).encode()
    hoarder.sock.settimeout(1)
    try:
        for _ in range(400):
            hoarder.send_raw(f(1, get_all))
    except (socket.timeout, BrokenPipeError, ConnectionResetError):
        pass
    wait_for("the client that never reads to be dropped", lambda: "does not read what it is sent" in read(s.log), 20)
    hoarder.close()

    # Half a request is closed after the request timeout.
    half = socket.create_connection((host, port), timeout=15)
    half.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
    started = time.monotonic()
    try:
        ended = half.recv(100) == b""
    except ConnectionResetError:
        ended = True
    if not ended or time.monotonic() - started > 13:
        raise Failure("half a request was not closed in time")
    half.close()
    print("hostile: a client that never reads and half a request are closed")

    # Nothing reached the converter; the program answers at once.
    if writes(s, base):
        raise Failure("bad clients reached the converter: %r" % writes(s, base))
    started = time.monotonic()
    ws = web_client.WebSocket(host, port)
    ok = ws.call("get", names=["Monitor Out L mute"]).get("result", {}).get("values", [{}])[0].get("text") == "off"
    ws.close()
    if not ok or web_client.get(host, port, "/")[0] != 200 or time.monotonic() - started > 2:
        raise Failure("the program is not responsive after the bad clients")
    print("hostile: nothing reached the converter; still responsive")


def in_namespace(args):
    """Runs this test again in a network namespace of its own."""
    if os.environ.get("TAVO_WEB_NETNS") == "1":
        return None
    command = ["unshare", "-n"] if os.geteuid() == 0 else ["unshare", "-rn"]
    probe = subprocess.run(command + ["true"], capture_output=True, text=True, timeout=10)
    if probe.returncode != 0:
        print("SKIP: no network namespace can be made here (%s)" % probe.stderr.strip())
        return SKIP
    env = dict(os.environ, TAVO_WEB_NETNS="1")
    return subprocess.run(command + [sys.executable] + sys.argv, env=env, timeout=170).returncode


def token(s, args):
    # Two addresses outside 127.0.0.0/8, on the namespace's own loopback interface (a dummy or
    # veth interface needs kernel modules a container may lack): what a LAN address is to the program.
    for ip in (["link", "set", "lo", "up"], ["addr", "add", "10.77.0.1/32", "dev", "lo"],
               ["addr", "add", "10.77.0.2/32", "dev", "lo"]):
        run = subprocess.run(["ip"] + ip, capture_output=True, text=True, timeout=10)
        if run.returncode != 0:
            print("SKIP: the namespace's interface cannot be set up (ip %s: %s)" % (" ".join(ip), run.stderr.strip()))
            return SKIP
    env = without_display(s.env())
    env.pop("TAVO_WEB_TOKEN", None)
    refused = subprocess.run([s.app, "--headless", "--web", "10.77.0.1:0"], env=env, capture_output=True, text=True, timeout=30)
    if refused.returncode != 1 or "a token is needed" not in refused.stderr:
        raise Failure("a non-loopback listener without a token: exit %d, %r" % (refused.returncode, refused.stderr))
    for bad in (["--web", "80x"], ["--web", "70000"], ["--web"]):
        run = subprocess.run([s.app, "--headless"] + bad, env=env, capture_output=True, text=True, timeout=30)
        if run.returncode != 2:
            raise Failure("%r: exit %d, %r" % (bad, run.returncode, run.stderr))

    secret = "k3Jx-9QmZ_p2Lw8v"
    token_file = os.path.join(s.home, "token")
    with open(token_file, "w") as f:
        f.write(secret + "\n")
    host, port = start_headless(s, "10.77.0.1:0", env=env, token_file=token_file)
    if host != "10.77.0.1" or secret in read(os.path.join(s.home, "headless.out")) or secret in read(s.log):
        raise Failure("the token shown or logged, or the wrong address")

    for path in ("/", "/app.js", "/style.css", "/?token=wrong"):
        status, _ = web_client.get(host, port, path)
        if status != 403:
            raise Failure("%s without the token: %r" % (path, status))
    if web_client.WebSocket(host, port).status != 403:
        raise Failure("a WebSocket without the token is served")
    status, answer = web_client.get(host, port, "/?token=" + secret)
    if status != 200 or b"tavo_token=" + secret.encode() not in answer:
        raise Failure("the page with the token: %r" % answer[:300])
    ws = web_client.WebSocket(host, port, headers={"Cookie": "tavo_token=" + secret})
    if ws.status != 101 or ws.call("version").get("result", {}).get("protocol") != 1:
        raise Failure("the WebSocket with the token's cookie is not served")
    ws.close()
    print("token: refused without it, served with it")

    driver = browser(s, 800, 1280)
    try:
        driver.get("http://%s:%d/" % (host, port))
        text = driver.execute_script("return document.body.innerText")
        if "token" not in text or driver.execute_script("return document.querySelectorAll('[role=slider]').length") != 0:
            raise Failure("the page without the token shows %r" % text[:200])
        driver.get("http://%s:%d/?token=%s" % (host, port, secret))
        wait_page(driver, "the page with the token to connect", "return document.querySelectorAll('#sources .strip').length > 0", 20)
    finally:
        driver.quit()
    print("token: Chromium is refused the page without it and mixes with it")

    statuses = {}
    for i in range(1000):
        status, _ = web_client.get(host, port, "/?token=guess%d" % i)
        statuses[status] = statuses.get(status, 0) + 1
    if set(statuses) != {403, 429} or statuses[403] > 10:
        raise Failure("1000 wrong tokens: %r" % statuses)
    if web_client.get(host, port, "/?token=" + secret)[0] != 429:
        raise Failure("the address that guessed may go on trying")
    wrong_lines = [l for l in read(s.log).splitlines() if "wrong token" in l]
    if not 1 <= len(wrong_lines) <= 5:
        raise Failure("the wrong tokens are logged %d times" % len(wrong_lines))
    # Another address is not held up by the one guessing.
    other = socket.create_connection((host, port), timeout=10, source_address=("10.77.0.2", 0))
    other.sendall(("GET /?token=%s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n\r\n" % (secret, host, port)).encode())
    if not other.recv(100).startswith(b"HTTP/1.1 200"):
        raise Failure("another address is refused too")
    other.close()
    if Client(socket_path(s)).call("version").get("result", {}).get("protocol") != 1:
        raise Failure("the control socket does not answer")
    print("token: 1000 wrong tokens refused (%r), logged %d times" % (statuses, len(wrong_lines)))


def selenium_here():
    """Debian's python3-selenium belongs to the system's Python: another Python hands over to it."""
    try:
        import selenium  # noqa: F401
        return None
    except ImportError:
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system] + sys.argv)
        print("SKIP: Selenium is not installed (python3-selenium)")
        return SKIP


def run(args):
    if args.mode in ("page", "token"):
        missing = selenium_here()
        if missing is not None:
            return missing
    if args.mode == "token":
        outer = in_namespace(args)
        if outer is not None:
            return outer
    home = tempfile.mkdtemp(prefix="tavo-web-")
    s = Session(args.app, args.sim, home)
    os.makedirs(s.vark)
    try:
        result = {"page": page, "hostile": hostile, "token": token}[args.mode](s, args)
        return result or 0
    except Failure as e:
        report_failure(s, home, e)
        return 1
    finally:
        s.stop_all()
        if not args.keep:
            shutil.rmtree(home, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["page", "hostile", "token"])
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--tavoctl")
    parser.add_argument("--screenshots", help="a folder for the page's screenshots at tablet and phone size")
    parser.add_argument("--keep", action="store_true")
    return run(parser.parse_args())


if __name__ == "__main__":
    sys.exit(main())
