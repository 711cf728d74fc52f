// Peer figure for bench_m3u: parses the same generated playlist with @iptv/playlist.
//   node bench.mjs <playlist file> [runs]
// Prints the median of the runs, for the parse of a string already in memory and for
// decoding the bytes plus parsing (bench_m3u's own figure starts from the bytes).
import { readFileSync } from 'node:fs';
import { parseM3U } from '@iptv/playlist';

const [file, runsArg] = process.argv.slice(2);
if (!file) {
  console.error('usage: node bench.mjs <playlist file> [runs]');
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
