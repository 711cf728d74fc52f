// Peer figure for bench_m3u: parses the same generated playlist with @iptv/playlist.
//   node bench.mjs <playlist file> [runs]
//   node bench.mjs --first-run <playlist file> [workload]
// Prints the median of the runs, for the parse of a string already in memory and for
// decoding the bytes plus parsing (bench_m3u's own figure starts from the bytes).
// --first-run times the first decode+parse of this process alone, before any JIT warm-up,
// and prints `RESULT <workload>.peer_first <ms> ms` (workload m3u_100k by default).
import { readFileSync } from 'node:fs';
import { parseM3U } from '@iptv/playlist';

const args = process.argv.slice(2);
if (args[0] === '--first-run') {
  const [, path, workload = 'm3u_100k'] = args;
  const input = readFileSync(path);
  const start = process.hrtime.bigint();
  const channels = parseM3U(input.toString('utf8')).channels.length;
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  console.log(`# @iptv/playlist first run: ${channels} channels`);
  console.log(`RESULT ${workload}.peer_first ${ms.toFixed(1)} ms`);
  process.exit(0);
}
const [file, runsArg] = args;
if (!file) {
  console.error('usage: node bench.mjs <playlist file> [runs] | --first-run <playlist file> [workload]');
  process.exit(2);
}
const runs = Number(runsArg ?? 5);
const bytes = readFileSync(file);
const text = bytes.toString('utf8');

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const time = (work) => {
  const times = [];
  let count = 0;
  work(); // warm-up: let the JIT compile the parser first
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    count = work();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return { ms: median(times), count };
};

const parseOnly = time(() => parseM3U(text).channels.length);
const decodeAndParse = time(() => parseM3U(bytes.toString('utf8')).channels.length);
console.log(`@iptv/playlist ${runs} runs, ${(bytes.length / 1e6).toFixed(1)} MB, ${parseOnly.count} channels`);
console.log(`parse median: ${parseOnly.ms.toFixed(1)} ms`);
console.log(`decode+parse median: ${decodeAndParse.ms.toFixed(1)} ms`);
