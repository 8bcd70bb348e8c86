// The overview of every scale of a run: GET /scales twice a second, one row
// a scale, each opening that scale's own panel.
"use strict";

const $ = (id) => document.getElementById(id);
const Poll = 500;        // ms
const LineSamples = 60;  // the weight line's last half minute

// name -> {row, cells, grams: [], requests, at}
const rows = new Map();

function lamp(label, on, warn) {
  const span = document.createElement("span");
  span.className = "lamp" + (on ? (warn ? " warn" : " on") : "");
  span.textContent = label;
  return span;
}

function newRow(scale) {
  const row = document.createElement("tr");
  row.dataset.scale = scale.name;
  const cells = {};
  for (const name of ["name", "display", "lamps", "host", "rate", "line"]) {
    cells[name] = document.createElement(name === "name" ? "th" : "td");
    cells[name].className = "scale-" + name;
    row.append(cells[name]);
  }
  cells.name.scope = "row";
  const link = document.createElement("a");
  link.href = "/scales/" + encodeURIComponent(scale.name) + "/";
  link.textContent = scale.name;
  const where = document.createElement("span");
  where.className = "hint";
  cells.name.append(link, " ", where);
  const svg = document.createElementNS("http://www.w3.org/2000/svg", "svg");
  svg.setAttribute("viewBox", "0 0 " + LineSamples + " 20");
  svg.setAttribute("preserveAspectRatio", "none");
  svg.setAttribute("class", "weight-line");
  const line = document.createElementNS("http://www.w3.org/2000/svg", "polyline");
  svg.append(line);
  cells.line.append(svg);
  $("rows").append(row);
  return { row, cells, where, line, grams: [], requests: null, at: 0 };
}

function show(entry, scale, now) {
  entry.where.textContent = scale.where + " · " + scale.protocol;
  // As the scale's own panel shows it: a host's text, dollar's reply, its pieces, or the weight in its unit.
  entry.cells.display.textContent = typeof scale.display === "string" ? scale.display
    : scale.protocol === "dollar" ? scale.text
    : scale.pieces !== null && scale.pieces !== undefined ? scale.pieces + " pcs" : scale.shown + " " + scale.unit;
  entry.cells.lamps.replaceChildren(
    lamp("running", scale.running, false), lamp("stable", scale.stable, false),
    lamp("zero", Number(scale.gross) === 0, false), lamp("net", scale.tare !== null && scale.tare !== undefined, false),
    lamp("over", scale.overload, true), lamp("under", scale.underload, true),
    lamp("lost", scale.port_lost, true), lamp("unplugged", scale.plugged === false, true),
    lamp("off", scale.powered === false, true));
  entry.cells.host.replaceChildren(lamp(scale.host ? "connected" : "—", scale.host, false));
  if (entry.requests !== null && now > entry.at)
    entry.cells.rate.textContent = (((scale.requests - entry.requests) * 1000) / (now - entry.at)).toFixed(1);
  entry.requests = scale.requests;
  entry.at = now;
  entry.grams.push(scale.grams ?? 0);
  if (entry.grams.length > LineSamples) entry.grams.shift();
  const top = Math.max(1, ...entry.grams.map(Math.abs));
  entry.line.setAttribute("points",
    entry.grams.map((g, i) => i + "," + (20 - (19 * Math.max(0, g)) / top).toFixed(2)).join(" "));
}

async function poll() {
  try {
    const response = await fetch("/scales", { cache: "no-store" });
    const scales = await response.json();
    if (!response.ok) throw new Error(scales.error || response.statusText);
    const now = Date.now();
    for (const scale of scales) {
      if (!rows.has(scale.name)) rows.set(scale.name, newRow(scale));
      show(rows.get(scale.name), scale, now);
    }
    $("count").textContent = scales.length + (scales.length === 1 ? " scale" : " scales");
    $("feed").textContent = "live";
    $("feed").classList.remove("down");
    $("message").textContent = "";
  } catch (error) {
    $("feed").textContent = "offline";
    $("feed").classList.add("down");
    $("message").textContent = "the scales don't answer: " + error.message;
  }
  setTimeout(poll, Poll);
}

poll();
