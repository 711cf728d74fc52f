// Parses generated guides with @iptv/xmltv and prints median times, for comparison with
// bench_xmltv on the same files. Usage: node bench.mjs FILE [FILE...] (plain or .gz)
//   node bench.mjs --first-run FILE WORKLOAD
// times the first read of this process alone, before any JIT warm-up, and prints
// `RESULT <WORKLOAD>.peer_first <ms> ms`.
import { readFileSync } from 'node:fs';
import { gunzipSync } from 'node:zlib';
import { parseXmltv } from '@iptv/xmltv';

const runs = Number(process.env.RUNS ?? 5);

if (process.argv[2] === '--first-run') {
  const [, , , file, workload] = process.argv;
  const raw = readFileSync(file);
  const start = process.hrtime.bigint();
  const text = (file.endsWith('.gz') ? gunzipSync(raw) : raw).toString('utf8');
  const programmes = parseXmltv(text).programmes?.length ?? 0;
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(`# @iptv/xmltv first run: ${programmes} programmes`);
  console.log(`RESULT ${workload}.peer_first ${ms.toFixed(1)} ms`);
  process.exit(0);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

for (const file of process.argv.slice(2)) {
  const raw = readFileSync(file);
  const gz = file.endsWith('.gz');
  const times = [];
  let programmes = 0;
  let rssAfter = 0;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    const text = (gz ? gunzipSync(raw) : raw).toString('utf8');
    const guide = parseXmltv(text);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    times.push(ms);
    programmes = guide.programmes?.length ?? 0;
    rssAfter = Math.max(rssAfter, process.memoryUsage().rss);
  }
  console.log(JSON.stringify({
    file, gzip: gz, input_MB: +(raw.length / 1e6).toFixed(1), programmes,
    median_ms: +median(times).toFixed(1), runs, peak_rss_MB: Math.round(rssAfter / 1e6),
  }));
}
