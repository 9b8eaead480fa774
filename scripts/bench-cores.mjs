// Keeps a page benchmark's browser on the cores the benchmark was given.
//
// `taskset -c 6,7 node scripts/bench-….mjs` pins node, and Chromium inherits
// the set when it starts; but some of Chromium's threads set their own
// affinity once they run (the software GL's worker threads take CPUs 0…n−1, n
// the size of the set they were handed), so they would run beside the
// benchmark instead of on its cores. While a benchmark runs, every thread of
// every process it started is put back on the set whenever it has left it,
// checked every 100 ms; the count of threads put back is reported.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { cpus as onlineCpus } from 'node:os';

/** The CPU list this process may run on ("6-7"), from the kernel's own account. */
function allowedCpus(pid = 'self') {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return /^Cpus_allowed_list:\s*(\S+)/m.exec(status)?.[1] ?? '';
}

function cpuCount(list) {
  let count = 0;
  for (const part of list.split(',')) {
    const [from, to = from] = part.split('-').map(Number);
    count += to - from + 1;
  }
  return count;
}

/** Every process below `root` (its children, theirs, ...). */
function descendants(root) {
  const parentOf = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The name may hold spaces and parentheses: the fields after the last ")" are plain.
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      parentOf.set(Number(entry), parent);
    } catch {
      // the process ended while the list was read
    }
  }
  const below = [];
  const pending = [root];
  while (pending.length) {
    const pid = pending.pop();
    for (const [child, parent] of parentOf) {
      if (parent === pid) {
        below.push(child);
        pending.push(child);
      }
    }
  }
  return below;
}

/**
 * Starts keeping every thread this process starts on its own CPU set.
 * Answers `stop()`, which ends the keeping and answers one line saying where
 * the benchmark ran and how.
 */
export function keepBrowserOnOwnCores() {
  const cpus = allowedCpus();
  if (cpuCount(cpus) >= onlineCpus().length)
    return { stop: () => `cores: all ${cpuCount(cpus)} (not pinned: the benchmark was started without taskset)` };
  let movedBack = 0;
  const keep = () => {
    for (const pid of descendants(process.pid)) {
      let threads;
      try {
        threads = readdirSync(`/proc/${pid}/task`);
      } catch {
        continue;
      }
      for (const tid of threads) {
        try {
          if (allowedCpus(`${pid}/task/${tid}`) === cpus) continue;
          execFileSync('taskset', ['-p', '-c', cpus, tid], { stdio: 'ignore' });
          movedBack++;
        } catch {
          // the thread ended meanwhile
        }
      }
    }
  };
  keep();
  const timer = setInterval(keep, 100);
  return {
    stop: () => {
      clearInterval(timer);
      return `cores: ${cpus}, every thread of the browser kept there (${movedBack} that set their own affinity moved back)`;
    },
  };
}
