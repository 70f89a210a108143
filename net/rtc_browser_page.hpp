// The page that the browser test serves: a WebRTC peer driven over HTTP long polls. It offers when told
// to and answers offers; it echoes every binary message it receives, sends patterned messages of the
// sizes it is told, and reports opens, closes and the checksums of what it received.
#pragma once

namespace pelmora::net::testing {

// Runs one loop that fetches a message, awaits its handling and only then polls again, so a remote
// description is applied before the candidates queued behind it. Messages are lines of kind,
// session, type or mid, and text; the text is joined again because SDP has newlines of its own.
// Posts are chained on one promise, so reports and signals leave in the order they were made. Each
// offer, made or received, replaces the peer connection and the session number that later signals
// carry. The pattern and the 32-bit sum must agree with the test's: with seed 5, bytes 0, 1 and
// 512 are 5, 36 and 6.
inline constexpr const char* kBrowserPage = R"PAGE(<!doctype html>
<html><head><meta charset="utf-8"><title>rtc peer</title></head><body><script>
"use strict";
let pc = null, dc = null, session = 0, chain = Promise.resolve();
function post(path, body) { chain = chain.then(() => fetch(path, {method: "POST", body})).catch(() => {}); }
function report(text) { post("/report", text); }
function signal(kind, typeOrMid, text) { post("/signal", kind + "\n" + session + "\n" + typeOrMid + "\n" + text); }
function pattern(size, seed) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (seed + i * 31 + (i >> 9)) & 255;
  return bytes;
}
function sum(bytes) { let s = 0; for (const b of bytes) s = (s * 33 + b) >>> 0; return s; }
function wire(channel) {
  dc = channel;
  dc.binaryType = "arraybuffer";
  dc.onopen = () => report("open " + dc.label + " " + pc.sctp.maxMessageSize);
  dc.onclose = () => report("closed");
  dc.onmessage = (e) => {
    if (typeof e.data === "string") { report("text"); return; }
    const bytes = new Uint8Array(e.data);
    report("got " + bytes.length + " " + sum(bytes));
    dc.send(bytes);
  };
  if (dc.readyState === "open") dc.onopen();
}
function fresh() {
  if (pc) pc.close();
  pc = new RTCPeerConnection({iceServers: []});
  pc.onicecandidate = (e) => {
    // Loopback candidates only: nothing of this test leaves the machine.
    if (e.candidate && e.candidate.candidate.includes(" 127.0.0.1 "))
      signal(1, e.candidate.sdpMid, "a=" + e.candidate.candidate);
  };
  pc.ondatachannel = (e) => wire(e.channel);
}
async function handle(text) {
  const [kind, sessionText, typeOrMid, ...rest] = text.split("\n");
  const body = rest.join("\n");
  try {
    if (kind === "cmd") {
      const [name, arg] = typeOrMid.split(" ");
      if (name === "offer") {
        fresh();
        session = Number(arg);
        wire(pc.createDataChannel("pelmora"));
        const offer = await pc.createOffer();
        await pc.setLocalDescription(offer);
        signal(0, "offer", offer.sdp);
      } else if (name === "send") {
        try { dc.send(pattern(Number(arg), 5)); report("sent " + arg); } catch (e) { report("send failed " + arg); }
      } else if (name === "close") {
        dc.close();
      }
    } else if (kind === "0") {
      if (typeOrMid === "offer") {
        fresh();
        session = Number(sessionText);
        await pc.setRemoteDescription({type: "offer", sdp: body});
        const answer = await pc.createAnswer();
        await pc.setLocalDescription(answer);
        signal(0, "answer", answer.sdp);
      } else {
        await pc.setRemoteDescription({type: typeOrMid, sdp: body});
      }
    } else if (kind === "1") {
      await pc.addIceCandidate({candidate: body.replace(/^a=/, ""), sdpMid: typeOrMid});
    }
  } catch (e) { report("error " + e); }
}
(async () => {
  report("ready");
  for (;;) {
    try {
      const response = await fetch("/poll");
      if (response.status === 200) await handle(await response.text());
    } catch (e) { await new Promise((r) => setTimeout(r, 50)); }
  }
})();
</script></body></html>
)PAGE";

}  // namespace pelmora::net::testing
