#!/usr/bin/python3
"""SimBalanza.exe's figures under Wine, with this script as the host on a
socat pseudo-terminal pair mapped to the program's COM port.

Run by scripts/bench-windows.sh, which builds the program, starts an X server
and a persistent Wine server and exports WINEPREFIX, DISPLAY and WINE.
Usage: bench.py RUNS PROGRAM PORT_NAME STATE_DIR
"""
import os
import random
import re
import select
import signal
import subprocess
import sys
import time

TITULO = "Simulador de balanza (Protocolo $)"
VUELTAS = 2000
REPLY = re.compile(rb"\d{3}[.,]\d{3}\r")
# Where the button's centre lies in the window's client area at 96 dpi.
CLIENTE = (444, 172)
BOTON = (320 + 75 // 2, 128 + 25 // 2)


def ahora_ms():
    return time.monotonic_ns() / 1e6


# --- Processes and the pair --------------------------------------------------

class Par:
    """A socat pseudo-terminal pair: the program's end linked as COMn in the
    prefix, the host's end opened here."""

    def __init__(self, estado, puerto):
        self.dir = os.path.join(estado, "pairs", "bench")
        os.makedirs(self.dir, exist_ok=True)
        for fin in ("link", "host"):
            try:
                os.unlink(os.path.join(self.dir, fin))
            except FileNotFoundError:
                pass
        with open(os.path.join(self.dir, "socat.log"), "w") as log:
            self.socat = subprocess.Popen(
                ["socat", "pty,raw,echo=0,link=" + self.dir + "/link",
                 "pty,raw,echo=0,link=" + self.dir + "/host"],
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        # The server's clean-up stops a socat left behind by a killed run.
        with open(os.path.join(self.dir, "socat.pid"), "w") as f:
            f.write(str(self.socat.pid))
        for _ in range(200):
            if all(os.path.islink(os.path.join(self.dir, f)) for f in ("link", "host")):
                break
            time.sleep(0.01)
        else:
            raise RuntimeError("socat made no pair")
        self.enlace = os.path.join(os.environ["WINEPREFIX"], "dosdevices", puerto.lower())
        destino = os.readlink(os.path.join(self.dir, "link"))
        tmp = self.enlace + ".new"
        if os.path.lexists(tmp):
            os.unlink(tmp)
        os.symlink(destino, tmp)
        os.replace(tmp, self.enlace)
        self.fd = os.open(os.path.join(self.dir, "host"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def cerrar_host(self):
        if self.fd >= 0:
            os.close(self.fd)
            self.fd = -1

    def cerrar(self):
        self.cerrar_host()
        if self.socat.poll() is None:
            self.socat.terminate()
        try:
            self.socat.wait(5)
        except subprocess.TimeoutExpired:
            self.socat.kill()
            self.socat.wait()
        if os.path.islink(self.enlace) and os.readlink(self.enlace).startswith("/dev/pts/"):
            os.unlink(self.enlace)


def procesos_del_prefijo(nombre):
    """Linux pids of this prefix's processes whose command line names `nombre`."""
    prefijo = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    pids = []
    for entrada in os.listdir("/proc"):
        if not entrada.isdigit():
            continue
        try:
            with open(f"/proc/{entrada}/cmdline", "rb") as f:
                linea = f.read()
            with open(f"/proc/{entrada}/environ", "rb") as f:
                entorno = f.read().split(b"\0")
        except OSError:
            continue
        if nombre.encode() in linea and prefijo in entorno:
            pids.append(int(entrada))
    return pids


def segundos_cpu(pid):
    """CPU time of the process's live threads, in nanoseconds' resolution
    (its utime and stime count in 10 ms ticks, too coarse for 10 s at 0.5 %)."""
    total = 0
    for hilo in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{hilo}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass  # a thread that ended meanwhile
    return total / 1e9


def pico_rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for linea in f:
            if linea.startswith("VmHWM:"):
                return int(linea.split()[1]) / 1024
    return 0.0


class Programa:
    """SimBalanza.exe under Wine; Wine's output goes to a file."""

    def __init__(self, exe, estado):
        self.log = open(os.path.join(estado, "program.log"), "a")
        self.inicio = ahora_ms()
        self.proceso = subprocess.Popen([os.environ["WINE"], exe], stdin=subprocess.DEVNULL,
                                        stdout=self.log, stderr=self.log, close_fds=True)

    def pid_linux(self):
        # wine64 turns into the program in the same process; look it up anyway.
        pids = procesos_del_prefijo("SimBalanza.exe")
        return self.proceso.pid if self.proceso.pid in pids or not pids else pids[0]

    def cerrar(self):
        if self.proceso.poll() is None:
            self.proceso.send_signal(signal.SIGTERM)
            try:
                self.proceso.wait(5)
            except subprocess.TimeoutExpired:
                self.proceso.kill()
                self.proceso.wait()
        self.log.close()


def xdotool(*args):
    r = subprocess.run(["xdotool", *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=10)
    return r.stdout.strip() if r.returncode == 0 else ""


def esperar_ventana(limite_s=20):
    """The window's X id once it is shown, polling every few milliseconds
    (xdotool's own --sync looks only every half second)."""
    fin = time.monotonic() + limite_s
    while time.monotonic() < fin:
        ventana = xdotool("search", "--onlyvisible", "--name", "^" + re.escape(TITULO) + "$")
        if ventana:
            return ventana.split()[0]
        time.sleep(0.002)
    return None


def pulsar_iniciar(ventana):
    """Clicks "Iniciar" as a user would. Without a window manager Wine draws
    the frame itself inside the X window: the client area sits at the bottom
    centre of it, borders equal on three sides."""
    geo = dict(l.split("=") for l in xdotool("getwindowgeometry", "--shell", ventana).splitlines())
    x, y, ancho, alto = (int(geo[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    borde = (ancho - CLIENTE[0]) // 2
    arriba = alto - CLIENTE[1] - borde
    # No --sync: it waits for the pointer to move, forever if it is already there.
    xdotool("mousemove", str(x + borde + BOTON[0]), str(y + arriba + BOTON[1]))
    time.sleep(0.05)
    xdotool("click", "1")
    apartar_puntero()


def apartar_puntero():
    """The pointer to the screen's corner, off the window: a pointer resting on
    the button keeps Wine's hover tracking polling, which is no cost of ours."""
    xdotool("mousemove", "0", "0")


# --- The host ----------------------------------------------------------------

def leer(fd, n, limite_ms):
    datos = b""
    while len(datos) < n:
        resta = limite_ms - ahora_ms()
        if resta <= 0:
            break
        listos, _, _ = select.select([fd], [], [], resta / 1000)
        if not listos:
            continue
        try:
            trozo = os.read(fd, n - len(datos))
        except BlockingIOError:
            continue
        if not trozo:
            break
        datos += trozo
    return datos


def vaciar(fd):
    while select.select([fd], [], [], 0.05)[0]:
        try:
            if not os.read(fd, 4096):
                return
        except BlockingIOError:
            return


def vuelta(fd, limite_ms=1000):
    """One "$" + CR and its reply: the milliseconds it took, or None."""
    inicio = ahora_ms()
    os.write(fd, b"$\r")
    respuesta = leer(fd, 8, inicio + limite_ms)
    return ahora_ms() - inicio if REPLY.fullmatch(respuesta) else None


def vueltas(fd, veces, pausa_max_s):
    rng = random.Random(42)
    ms = []
    for _ in range(veces):
        if pausa_max_s > 0:
            time.sleep(rng.uniform(0, pausa_max_s))
        t = vuelta(fd)
        if t is None:
            break
        ms.append(t)
    return ms


# --- Figures -----------------------------------------------------------------

def percentil(muestras, q):
    if not muestras:
        return 0.0
    s = sorted(muestras)
    return s[min(int(q * (len(s) - 1) + 0.5), len(s) - 1)]


class Cifras(dict):
    def anotar(self, nombre, valor):
        self.setdefault(nombre, []).append(valor)

    def percentiles(self, prefijo, ms):
        for etiqueta, q in (("p50", 0.5), ("p90", 0.9), ("p99", 0.99)):
            self.anotar(f"{prefijo} {etiqueta}", percentil(ms, q))
        self.anotar(f"{prefijo} max", max(ms) if ms else 0.0)


def cpu_durante(pids, segundos):
    """% of one core used by `pids` together over `segundos`, and each one's part."""
    antes = [segundos_cpu(p) for p in pids]
    t0 = time.monotonic()
    time.sleep(segundos)
    despues = [segundos_cpu(p) for p in pids]
    lapso = time.monotonic() - t0
    partes = [100 * (d - a) / lapso for a, d in zip(antes, despues)]
    return sum(partes), partes


def medir_arranque(exe, estado, cifras):
    programa = Programa(exe, estado)
    try:
        if esperar_ventana() is None:
            raise RuntimeError("the window never showed; see " + estado + "/program.log")
        cifras.anotar("start-up to window shown", ahora_ms() - programa.inicio)
    finally:
        programa.cerrar()


def una_corrida(exe, puerto, estado, cifras, n, total):
    par = Par(estado, puerto)
    programa = Programa(exe, estado)
    try:
        ventana = esperar_ventana()
        if ventana is None:
            raise RuntimeError("the window never showed; see " + estado + "/program.log")
        apartar_puntero()
        time.sleep(0.5)
        # The baseline: what the program and Wine cost with no link at all.
        pids = [programa.pid_linux()] + procesos_del_prefijo("wineserver")[:1]
        cifras.anotar("idle CPU, link stopped", cpu_durante(pids, 10)[0])
        # A click that didn't take is tried again; the answer to "$" is the proof.
        for _ in range(3):
            pulsar_iniciar(ventana)
            if vuelta(par.fd, 2000) is not None:
                break
        else:
            raise RuntimeError(f"no answer on {puerto} after pressing \"Iniciar\"")
        vaciar(par.fd)
        print(f"run {n} of {total}: link started on {puerto}, the program answers", file=sys.stderr)

        ms = vueltas(par.fd, VUELTAS, 0.020)
        if len(ms) < VUELTAS:
            raise RuntimeError(f"only {len(ms)} of {VUELTAS} exchanges with gaps answered")
        cifras.percentiles("turnaround, gaps 0-20 ms", ms)
        ms = vueltas(par.fd, VUELTAS, 0)
        if len(ms) < VUELTAS:
            raise RuntimeError(f"only {len(ms)} of {VUELTAS} back-to-back exchanges answered")
        cifras.percentiles("turnaround, back to back", ms)
        cifras.anotar("exchanges/s, back to back", 1000 * len(ms) / sum(ms))

        pid = pids[0]
        print(f"run {n} of {total}: idle, 10 s with the host's end open, 10 s closed", file=sys.stderr)
        time.sleep(0.5)
        total_cpu, partes = cpu_durante(pids, 10)
        cifras.anotar("idle CPU, % of a core", total_cpu)
        if len(partes) > 1:
            cifras.anotar("  of which wineserver", partes[1])
        par.cerrar_host()
        time.sleep(1.0)  # socat sees the end go and ends; the program's end hangs up
        total_cpu, partes = cpu_durante(pids, 10)
        cifras.anotar("idle CPU, host end closed", total_cpu)
        if len(partes) > 1:
            cifras.anotar("  of which wineserver, closed", partes[1])
        cifras.anotar("peak RSS, MB", pico_rss_mb(pid))
        if programa.proceso.poll() is not None:
            raise RuntimeError("the program ended during the run")
    finally:
        programa.cerrar()
        par.cerrar()


FILAS = [
    ("turnaround, gaps 0-20 ms p50", "ms", "<= 5.5", lambda v: v <= 5.5),
    ("turnaround, gaps 0-20 ms p90", "ms", "", None),
    ("turnaround, gaps 0-20 ms p99", "ms", "<= 11", lambda v: v <= 11),
    ("turnaround, gaps 0-20 ms max", "ms", "", None),
    ("turnaround, back to back p50", "ms", "", None),
    ("turnaround, back to back p90", "ms", "", None),
    ("turnaround, back to back p99", "ms", "", None),
    ("turnaround, back to back max", "ms", "", None),
    ("exchanges/s, back to back", "/s", ">= 90 (line limit 96)", lambda v: v >= 90),
    ("idle CPU, link stopped", "%", "", None),
    ("idle CPU, % of a core", "%", "<= 0.5", lambda v: v <= 0.5),
    ("  of which wineserver", "%", "", None),
    ("idle CPU, host end closed", "%", "<= 1", lambda v: v <= 1),
    ("  of which wineserver, closed", "%", "", None),
    ("peak RSS, MB", "MB", "<= 40", lambda v: v <= 40),
    ("start-up to window shown", "ms", "< 500", lambda v: v < 500),
]


def imprimir(cifras, corridas):
    print(f"\nSimBalanza.exe benchmark under Wine: median of {corridas} runs, "
          "spread = lowest..highest run\n")
    print("| %-31s | %10s | %-21s | %-22s | %-4s |" % ("figure", "median", "spread", "target", ""))
    print("|%s|%s|%s|%s|%s|" % ("-" * 33, "-" * 12, "-" * 23, "-" * 24, "-" * 6))
    for nombre, unidad, objetivo, cumple in FILAS:
        valores = cifras.get(nombre)
        if not valores:
            print("| %-31s | %10s | %-21s | %-22s | %-4s |" % (nombre, "n/a", "", objetivo, ""))
            continue
        mediana = percentil(valores, 0.5)
        valor = "%.3g %s" % (mediana, unidad)
        rango = "%.3g..%.3g (%d)" % (min(valores), max(valores), len(valores))
        marca = ("ok" if cumple(mediana) else "MISS") if cumple else ""
        print("| %-31s | %10s | %-21s | %-22s | %-4s |" % (nombre, valor, rango, objetivo, marca))
    print("\nThese are Wine figures on Linux (Wine %s), not figures of real Windows: the serial port is"
          % version_wine())
    print("Wine's emulation over a socat pseudo-terminal pair, which has no baud-rate pacing,")
    print("and the idle CPU counts the program's process and the prefix's wineserver together.")


def version_wine():
    try:
        r = subprocess.run([os.environ["WINE"], "--version"], stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=30)
        return r.stdout.strip() or "?"
    except (OSError, subprocess.TimeoutExpired):
        return "?"


def main():
    corridas, exe, puerto, estado = max(1, int(sys.argv[1])), sys.argv[2], sys.argv[3], sys.argv[4]
    cifras = Cifras()
    # One start to warm the prefix's caches, then the measured ones.
    print("start-up: one warm-up, then %d measured" % max(5, corridas), file=sys.stderr)
    medir_arranque(exe, estado, Cifras())
    for _ in range(max(5, corridas)):
        medir_arranque(exe, estado, cifras)
    for n in range(1, corridas + 1):
        una_corrida(exe, puerto, estado, cifras, n, corridas)
    imprimir(cifras, corridas)


if __name__ == "__main__":
    main()
