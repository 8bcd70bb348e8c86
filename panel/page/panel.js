// The browser panel: shows the scale from the live feed (/live) and drives it
// through the control interface's JSON routes. No framework, no network but
// the program's own.
"use strict";

const $ = (id) => document.getElementById(id);

// The scale's own paths: "" at the top, "/scales/NAME" for one of several.
const Base = location.pathname.replace(/\/(index\.html)?$/, "");

// Grams per unit, as the program lists them: the one conversion here, for
// the chart's history (kept in kg); every weight shown comes from the scale
// in its unit at its division.
const fromKilograms = (kg, unit) => (Number(kg) * 1000) / ((choices.grams_per_unit || {})[unit] || 1000);
const ChartSpan = 5 * 60 * 1000;
const MaxRows = 2000;

let state = null;
let link = { lost: false, host: false, sent: null };

// ---- The JSON routes ----

function say(text) { $("message").textContent = text; }

// An error stands beside the control that caused it: in the control's row,
// form or section, until that control next succeeds.
function errorBeside(control) {
  const box = control.closest("form, .row, section") || document.body;
  let error = box.querySelector(":scope > .error");
  if (!error) {
    error = document.createElement("p");
    error.className = "error";
    error.setAttribute("role", "alert");
    box.appendChild(error);
  }
  return error;
}

function tell(control, text) {
  if (control) errorBeside(control).textContent = text;
  else say(text);
}

// The scale's words for what HTTP refused, as a person would put them.
function plainWords(status, error) {
  if (status === 413) return "that is larger than 4 KiB";
  return error;
}

async function call(method, path, body, control) {
  const options = { method, headers: {} };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  try {
    const response = await fetch(Base + path, options);
    const answer = await response.json();
    if (!response.ok) {
      tell(control, plainWords(response.status, answer.error || response.statusText));
      return null;
    }
    tell(control, "");
    return answer;
  } catch (error) {
    tell(control, "the scale doesn't answer: " + error.message);
    return null;
  }
}

const change = (fields, control) => call("PUT", "/state", fields, control);

// The slider sends while it moves: one request at a time, the latest last.
let loadSending = false;
let loadWanted = null;
async function sendLoad(divisions) {
  loadWanted = divisions;
  if (loadSending) return;
  loadSending = true;
  while (loadWanted !== null) {
    const next = loadWanted;
    loadWanted = null;
    await change({ load: inUnitText(next * Number(state.division_shown)) }, $("load-slider"));
  }
  loadSending = false;
}

// The slider moves in the scale's divisions, over the loads the scale takes.
const decimals = () => (state.division_shown.split(".")[1] || "").length;
const inUnitText = (value) => value.toFixed(decimals()) + " " + state.unit;

function sliderDivisions(s) {
  return Math.round(Number(s.heaviest_shown) / Number(s.division_shown));
}

// A number typed in the scale's unit, as the scale reads it ("5.025 lb"); the
// scale says what is wrong with it.
function entered(input) {
  const text = input.value.trim().replace(",", ".");
  return text === "" ? null : text + " " + state.unit;
}

const withUnit = (shown) => (shown === null ? "none" : shown + " " + state.unit);

// ---- Showing the state ----

// A lamp is on, off, or unknown (null: the program is gone).
function lamp(id, on) {
  const item = $("lamp-" + id);
  item.classList.toggle("on", on === true);
  item.classList.toggle("unknown", on === null);
  item.setAttribute("aria-label", item.textContent + (on === null ? ": unknown" : on ? ": on" : ": off"));
}

function fillSelect(select, values, current) {
  if (select.options.length !== values.length) {
    select.replaceChildren(...values.map((v) => new Option(String(v), String(v))));
  }
  if (current !== undefined && document.activeElement !== select) select.value = String(current);
}

function showState() {
  const s = state;
  const dollar = s.protocol === "dollar";
  // A text the host put on the display (MT-SICS D) stands where the weight would.
  const hostText = typeof s.display === "string";
  // Switched off or unplugged, the display says so rather than a weight.
  const dark = !s.faults.powered ? "off" : !s.faults.plugged ? "unplugged" : null;
  // A counting scale shows its pieces.
  const counting = s.pieces !== null && s.pieces !== undefined;
  $("display").textContent = dark ?? (hostText ? s.display : dollar ? s.text : counting ? String(s.pieces) : s.shown);
  $("display").classList.toggle("words", hostText || dark !== null);
  $("display-unit").textContent = hostText || dollar || dark ? "" : counting ? "pcs" : s.unit;
  // Under "$" the display is the reply; other protocols answer by command.
  $("host-text-label").textContent = dollar ? "The display, and the text a host gets:" : "Last sent to the host:";
  $("host-text").textContent = dollar ? s.text : (link.sent === null ? "nothing yet" : readable(hexBytes(link.sent)));
  // The name the user gave first; the device behind it after.
  $("where").textContent = s.path ? s.path + " (" + s.where + ")" : s.where;
  $("gross").textContent = withUnit(s.gross_shown);
  $("net").textContent = withUnit(s.net_shown);
  $("tare").textContent = withUnit(s.tare_shown);
  $("unit").textContent = s.unit;
  $("pieces").textContent = counting ? String(s.pieces) : "not counting";
  $("piece-weight").textContent = counting ? s.piece_weight_shown + " " + s.unit : "none";
  $("piece-unit").textContent = s.unit;
  $("count-off").disabled = !counting;
  $("protocol-now").textContent = s.protocol;
  $("line-now").textContent = s.line;
  $("requests").textContent = s.requests;
  $("replies").textContent = s.replies;
  $("load-unit").textContent = s.unit;
  $("preset-unit").textContent = s.unit;

  lamp("stable", s.stable);
  lamp("motion", !s.stable);
  lamp("net", s.tare !== null);
  lamp("zero", Number(s.gross) === 0);
  lamp("overload", s.overload);
  lamp("underload", s.underload);
  lamp("running", s.running);
  lamp("host", link.host);
  lamp("lost", link.lost || !s.faults.plugged);
  $("start").disabled = s.running;
  $("stop").disabled = !s.running;

  const slider = $("load-slider");
  slider.max = sliderDivisions(s);
  // Not under the user's hand: it would jump back while they drag it.
  if (document.activeElement !== slider && !loadSending)
    slider.value = Math.round(Number(s.load_shown) / Number(s.division_shown));
  slider.setAttribute("aria-valuetext", withUnit(s.load_shown));
  $("slider-unit").textContent = s.unit;
  $("slider-reading").textContent = withUnit(s.load_shown);
  if (document.activeElement !== $("load-entry")) $("load-entry").value = s.load_shown;
  $("load-entry").step = s.division_shown;
  $("preset-entry").step = s.division_shown;

  if (document.activeElement !== $("motion")) $("motion").value = s.motion;
  if (document.activeElement !== $("separator")) $("separator").value = s.separator;
  fillSelect($("unit-choice"), choices.units, s.unit);
  fillSelect($("protocol"), choices.protocols, s.protocol);
  const [speed, framing] = s.line.split(",");
  fillSelect($("speed"), choices.speeds, speed);
  fillSelect($("framing"), choices.framings, framing);

  showArticle(s.article);
  sample(s.net);
  showScenario(s.scenario);
  showFaults(s.faults);
}

// ---- The article of a price-computing scale ----

function showArticle(a) {
  $("article").hidden = !a;
  if (!a) return;
  $("article-price").textContent = a.unit_price_text === null ? "none sent" : a.unit_price_text;
  $("article-to-pay").textContent = a.to_pay_text === null ? "–" : a.to_pay_text;
  $("article-tare").textContent = a.tare + " kg";
  $("article-text").textContent = a.text === "" ? "–" : a.text;
  $("article-status").textContent = a.status + " " + a.status_meaning;
  $("article-check-row").hidden = !a.software_check;
  if (a.software_check)
    $("article-check").textContent = a.software_check.state +
      (a.software_check.polynomial_set ? " (values checked)" : " (form only)") +
      (a.software_check.checksums.length ? "; CS " + a.software_check.checksums.join(" ") : "");
  $("article-refusal").textContent = a.refusal === null ? "" : "Refused: " + a.refusal;
}

// ---- The faults ----

// Each field of the form, by the name PUT /faults and the state give it.
const FaultInputs = { delay_ms: "fault-delay", jitter_ms: "fault-jitter", drop: "fault-drop",
  drop_next: "fault-drop-next", garble: "fault-garble", truncate: "fault-truncate", noise_d: "fault-noise" };
const NoFaults = { delay_ms: 0, jitter_ms: 0, pace: false, drop: 0, drop_next: 0, garble: 0, truncate: 0, noise_d: 0 };

// Edits not yet set stay as typed: the state comes many times a second.
let faultsEdited = false;

function editFaults(edited) {
  faultsEdited = edited;
  $("faults-edited").textContent = edited ? "edited, not set yet" : "";
}

function showFaults(f) {
  lamp("powered", f.powered);
  lamp("plugged", f.plugged);
  lamp("faulty", Object.keys(NoFaults).some((name) => f[name] !== NoFaults[name]));
  $("fault-seed").textContent = String(f.seed);
  $("power").textContent = f.powered ? "Power off" : "Power on";
  $("unplug").disabled = !f.plugged;
  $("plug").disabled = f.plugged;
  if (faultsEdited) return;
  for (const [name, id] of Object.entries(FaultInputs)) $(id).value = String(f[name]);
  $("fault-pace").checked = f.pace;
}

function faultFields() {
  const fields = { pace: $("fault-pace").checked };
  for (const [name, id] of Object.entries(FaultInputs)) fields[name] = Number($(id).value);
  return fields;
}

async function setFaults(fields, control) {
  if (await call("PUT", "/faults", fields, control)) editFaults(false);
}

async function clearFaults() {
  const answer = await call("PUT", "/faults", { ...NoFaults, powered: true });
  if (!answer) return;
  editFaults(false);
  if (!answer.faults.plugged) await call("POST", "/plug");
}

function unplug() {
  const text = $("unplug-seconds").value.trim();
  return call("POST", "/unplug", text === "" ? {} : { seconds: Number(text) }, $("unplug"));
}

// ---- The chart of the weight ----

// The net in kg, as the scale keeps its history; drawn in the unit shown.
let samples = [];

function sample(kg, at = Date.now()) {
  if (samples.length > 0 && samples[samples.length - 1].kg === kg) return drawChart();
  samples.push({ at, kg });
  while (samples.length > 2 && samples[1].at < at - ChartSpan) samples.shift();
  drawChart();
}

function drawChart() {
  const canvas = $("chart");
  const scale = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  if (canvas.width !== Math.round(width * scale)) {
    canvas.width = Math.round(width * scale);
    canvas.height = Math.round(height * scale);
  }
  const g = canvas.getContext("2d");
  g.setTransform(scale, 0, 0, scale, 0, 0);
  const style = getComputedStyle(document.body);
  g.clearRect(0, 0, width, height);
  g.font = "12px system-ui, sans-serif";
  g.fillStyle = style.getPropertyValue("--muted");
  g.strokeStyle = style.getPropertyValue("--rule");
  const now = Date.now();
  const unit = state ? state.unit : "kg";
  const division = state ? Number(state.division_shown) : 0.001;
  const values = samples.map((s) => ({ at: s.at, v: fromKilograms(s.kg, unit) }));
  const top = Math.max(division, ...values.map((s) => s.v));
  const bottom = Math.min(0, ...values.map((s) => s.v));
  const x = (at) => 40 + ((at - (now - ChartSpan)) / ChartSpan) * (width - 48);
  const y = (v) => 8 + (1 - (v - bottom) / (top - bottom)) * (height - 28);
  const digits = state ? decimals() : 3;
  const label = (v) => (Math.round(v / division) * division).toFixed(digits);
  g.beginPath();
  g.moveTo(40, y(bottom));
  g.lineTo(width - 8, y(bottom));
  g.stroke();
  g.fillText(label(top) + " " + unit, 2, y(top) + 4);
  g.fillText(label(bottom) + " " + unit, 2, y(bottom) + 4);
  $("chart").setAttribute("aria-label", "Net weight in " + unit + ", the last five minutes");
  g.fillText("−5 min", 40, height - 4);
  g.fillText("now", width - 30, height - 4);
  if (values.length === 0) return;
  g.strokeStyle = style.getPropertyValue("--accent");
  g.lineWidth = 2;
  g.beginPath();
  // A step line: the weight holds until the next change.
  values.forEach((s, i) => {
    const at = Math.max(s.at, now - ChartSpan);
    if (i === 0) g.moveTo(x(at), y(s.v));
    else {
      g.lineTo(x(at), y(values[i - 1].v));
      g.lineTo(x(at), y(s.v));
    }
  });
  g.lineTo(x(now), y(values[values.length - 1].v));
  g.stroke();
}

setInterval(drawChart, 1000);

// ---- The scenario ----

// The newest scenario heard of, and the one whose steps are in the list.
let scenarioLoaded = 0;
let stepsShown = 0;

async function loadScenario(file) {
  if (!file) return;
  const control = $("scenario-file");
  const kept = scenarioLoaded ? "; the scenario loaded before stays" : "";
  const text = await file.text();
  // The scale takes 4 KiB at most: the file, its name and their quoting.
  const body = { name: file.name, text };
  if (new Blob([JSON.stringify(body)]).size > 4096) return tell(control, "the file is larger than 4 KiB" + kept);
  const answer = await call("PUT", "/scenario", body, control);
  if (answer) showSteps(answer);
  else if (kept) errorBeside(control).textContent += kept;
}

// The answer to the load and the feed's news of it both come: the list is
// drawn once, and an answer about an older one is dropped.
function showSteps(scenario) {
  if (scenario.loaded < scenarioLoaded) return;
  scenarioLoaded = scenario.loaded;
  if (stepsShown === scenario.loaded) return markStep(scenario);
  stepsShown = scenario.loaded;
  $("scenario-steps").replaceChildren(...scenario.steps.map((step) => {
    const li = document.createElement("li");
    const at = document.createElement("span");
    at.className = "at";
    at.textContent = (step.at / 1000).toFixed(3) + " s";
    li.append(at, " " + step.command);
    return li;
  }));
  markStep(scenario);
}

// Where it stands: the step that comes next is marked.
function markStep(s) {
  $("scenario-play").disabled = s.playing;
  $("scenario-play").textContent = s.finished ? "Play again" : "Play";
  $("scenario-pause").disabled = !s.playing;
  $("scenario-status").textContent = s.name + ": " +
    (s.finished ? "played, all " + s.count + " steps" :
      (s.playing ? "playing, " : "paused, ") + "step " + (s.next + 1) + " of " + s.count + " next");
  [...$("scenario-steps").children].forEach((li, i) => {
    li.classList.toggle("done", i < s.next);
    if (i === s.next) li.setAttribute("aria-current", "step");
    else li.removeAttribute("aria-current");
  });
}

async function showScenario(s) {
  if (!s) return;
  // A new scenario, here or in another tab: its steps once, from the route.
  if (s.loaded !== scenarioLoaded) {
    scenarioLoaded = s.loaded;
    const full = await call("GET", "/scenario");
    if (full) showSteps(full);
    return;
  }
  markStep(s);
}

// ---- The traffic ----

const ControlNames = ["NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF", "VT", "FF", "CR",
  "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"];
const DirectionNames = { request: "rx", reply: "tx", unasked: "tx*" };

let rows = [];
let paused = false;
let pending = [];
let renderQueued = false;

// Printable ASCII as it is, control bytes by name, '<' and bytes from 0x80
// on by code, as the program's log shows them.
function readable(bytes) {
  let text = "";
  for (const b of bytes) {
    if (b < 0x20) text += "<" + ControlNames[b] + ">";
    else if (b === 0x7f) text += "<DEL>";
    else if (b === 0x3c || b >= 0x80) text += "<0x" + b.toString(16).toUpperCase().padStart(2, "0") + ">";
    else text += String.fromCharCode(b);
  }
  return text;
}

const hexBytes = (hex) => (hex === "" ? [] : hex.split(" ").map((h) => parseInt(h, 16)));

function timeText(ms) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, "0");
  return two(d.getHours()) + ":" + two(d.getMinutes()) + ":" + two(d.getSeconds()) + "." +
    String(d.getMilliseconds()).padStart(3, "0");
}

function addTraffic(message) {
  if (paused) return;
  const bytes = hexBytes(message.hex);
  const row = {
    time: message.time,
    kind: message.kind,
    text: message.text !== undefined ? message.text : readable(bytes),
    hex: message.hex,
  };
  pending.push(row);
  if (!renderQueued) {
    renderQueued = true;
    setTimeout(renderPending, 0);
  }
}

function matches(row) {
  const filter = $("filter").value.trim().toLowerCase();
  return filter === "" || row.text.toLowerCase().includes(filter) || row.hex.includes(filter) ||
    row.kind.includes(filter);
}

function rowElement(row) {
  const tr = document.createElement("tr");
  tr.className = row.kind;
  for (const [text, cls] of [[timeText(row.time), "time"], [DirectionNames[row.kind] || row.kind, "dir"],
    [row.text, "text"], [row.hex, "hex"]]) {
    const td = document.createElement("td");
    td.className = cls;
    td.textContent = text;
    tr.appendChild(td);
  }
  return tr;
}

function renderPending() {
  renderQueued = false;
  const body = $("traffic");
  const box = body.closest(".traffic-box");
  const atEnd = box.scrollTop + box.clientHeight >= box.scrollHeight - 4;
  for (const row of pending) {
    rows.push(row);
    if (matches(row)) body.appendChild(rowElement(row));
  }
  pending = [];
  while (rows.length > MaxRows) rows.shift();
  while (body.rows.length > MaxRows) body.deleteRow(0);
  if (atEnd) box.scrollTop = box.scrollHeight;
  countShown();
}

function renderAll() {
  $("traffic").replaceChildren(...rows.filter(matches).map(rowElement));
  countShown();
}

function countShown() { $("traffic-count").textContent = $("traffic").rows.length + " shown"; }

function download() {
  const lines = rows.filter(matches).map((r) =>
    JSON.stringify({ time: new Date(r.time).toISOString(), kind: r.kind, text: r.text, hex: r.hex }) + "\n");
  const url = URL.createObjectURL(new Blob(lines, { type: "application/x-ndjson" }));
  const a = document.createElement("a");
  a.href = url;
  a.download = "traffic.jsonl";
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// ---- The live feed ----

let choices = { protocols: [], units: [], grams_per_unit: {}, speeds: [], framings: [] };

function feedStatus(text, ok) {
  $("feed").textContent = text;
  $("feed").classList.toggle("down", !ok);
}

function connect() {
  const socket = new WebSocket((location.protocol === "https:" ? "wss://" : "ws://") + location.host + Base + "/live");
  socket.onopen = () => {
    feedStatus("live", true);
    showLive();
  };
  socket.onmessage = (event) => {
    const message = JSON.parse(event.data);
    switch (message.type) {
    case "hello":
      choices = message.choices;
      // The recent traffic follows: what this tab showed before is in it.
      rows = [];
      pending = [];
      renderAll();
      break;
    case "state":
      state = message.state;
      link = message.link;
      showState();
      break;
    case "traffic": addTraffic(message); break;
    case "port": addTraffic({ time: message.time, kind: "port", text: message.text, hex: "" }); break;
    case "weights":
      // What the scale weighed before this tab: it comes first, the state after it.
      samples = [];
      for (const w of message.weights) sample(w.kg, w.time);
      if (state) sample(state.net);
      break;
    }
  };
  socket.onclose = (event) => {
    const full = event.code === 1013;
    feedStatus(full ? "not live: " + event.reason : "not live: the program has ended or can't be reached; reconnecting", false);
    if (!full) showEnded();
    setTimeout(connect, full ? 5000 : 1000);
  };
}

// ---- Wiring the controls ----

// A list takes effect when its choice is made: a click, Enter, or leaving
// it; not at every arrow key on the way to it.
function onCommit(select, act) {
  let keyed = false;
  let committed = select.value;
  const commit = () => {
    keyed = false;
    if (select.value !== committed) {
      committed = select.value;
      act(select);
    }
  };
  select.addEventListener("focus", () => { committed = select.value; });
  select.addEventListener("keydown", (e) => {
    if (e.key === "Enter") commit();
    else if (e.key.startsWith("Arrow") || e.key.startsWith("Page") || e.key === "Home" || e.key === "End" ||
      e.key.length === 1) keyed = true;
  });
  select.addEventListener("change", () => { if (!keyed) commit(); });
  select.addEventListener("blur", commit);
}

// When the program has ended nothing here can act on it, and no lamp knows.
// The traffic view stays usable: what came before the end can still be read
// and downloaded.
function showEnded() {
  const controls = "button:enabled, input:enabled, select:enabled";
  for (const control of document.querySelectorAll(`header :is(${controls}), main > :not(.traffic) :is(${controls})`)) {
    control.disabled = true;
    control.dataset.ended = "";
  }
  for (const item of document.querySelectorAll(".lamps li")) lamp(item.id.replace("lamp-", ""), null);
  $("display").textContent = "------";
  $("display-unit").textContent = "";
}

function showLive() {
  for (const control of document.querySelectorAll("[data-ended]")) {
    control.disabled = false;
    delete control.dataset.ended;
  }
}

function wire() {
  $("start").addEventListener("click", (e) => call("POST", "/start", undefined, e.target));
  $("stop").addEventListener("click", (e) => call("POST", "/stop", undefined, e.target));
  $("load-slider").addEventListener("input", (e) => sendLoad(Number(e.target.value)));
  $("load-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const load = entered($("load-entry"));
    if (load === null) return tell($("load-entry"), "give the load as a number in " + state.unit);
    change({ load }, $("load-entry"));
  });
  $("tare").addEventListener("click", (e) => change({ tare: true }, e.target));
  $("tare-clear").addEventListener("click", (e) => change({ tare: false }, e.target));
  $("zero").addEventListener("click", (e) => change({ zero: true }, e.target));
  $("preset-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const tare = entered($("preset-entry"));
    if (tare === null) return tell($("preset-entry"), "give the tare as a number in " + state.unit);
    change({ tare }, $("preset-entry"));
  });
  $("count-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const piece = entered($("piece-entry"));
    if (piece === null) return tell($("piece-entry"), "give the weight of one piece as a number in " + state.unit);
    change({ piece_weight: piece }, $("piece-entry"));
  });
  $("count-off").addEventListener("click", (e) => change({ piece_weight: null }, e.target));
  // As a counting scale's sample key: what lies there now is so many pieces.
  $("sample-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const text = $("sample-entry").value.trim();
    if (!/^[0-9]+$/.test(text)) return tell($("sample-entry"), "give the number of pieces on the scale");
    change({ piece_weight: { sample: Number(text) } }, $("sample-entry"));
  });
  onCommit($("motion"), (select) => change({ motion: select.value }, select));
  onCommit($("unit-choice"), (select) => change({ unit: select.value }, select));
  onCommit($("separator"), (select) => change({ separator: select.value }, select));
  onCommit($("protocol"), (select) => change({ protocol: select.value }, select));
  $("line-form").addEventListener("submit", (e) => {
    e.preventDefault();
    change({ line: $("speed").value + "," + $("framing").value }, $("speed"));
  });
  $("line-default").addEventListener("click", (e) => change({ line: "default" }, e.target));

  $("faults-form").addEventListener("input", () => editFaults(true));
  $("faults-form").addEventListener("submit", (e) => {
    e.preventDefault();
    setFaults(faultFields(), $("faults-form"));
  });
  $("faults-clear").addEventListener("click", clearFaults);
  $("power").addEventListener("click", (e) => call("PUT", "/faults", { powered: !state.faults.powered }, e.target));
  $("unplug").addEventListener("click", unplug);
  $("plug").addEventListener("click", (e) => call("POST", "/plug", undefined, e.target));

  $("scenario-file").addEventListener("change", async (e) => {
    await loadScenario(e.target.files[0]);
    // So that choosing the same file again, changed or not, loads it again.
    e.target.value = "";
  });
  $("scenario-play").addEventListener("click", (e) => call("POST", "/scenario/play", undefined, e.target));
  $("scenario-pause").addEventListener("click", (e) => call("POST", "/scenario/pause", undefined, e.target));

  $("pause").addEventListener("click", (e) => {
    paused = !paused;
    e.target.setAttribute("aria-pressed", String(paused));
    e.target.textContent = paused ? "Resume" : "Pause";
  });
  $("clear").addEventListener("click", () => {
    rows = [];
    pending = [];
    renderAll();
  });
  $("filter").addEventListener("input", renderAll);
  $("show-hex").addEventListener("change", (e) => $("traffic-table").classList.toggle("with-hex", e.target.checked));
  $("download").addEventListener("click", download);
}

wire();
connect();
