#!/usr/bin/env node
// The problem matchers that read the diagnostics, applied as their readers
// apply them (the patterns are JavaScript regular expressions in VS Code;
// the GitHub Actions runner's .NET ones read these alike) to each program's
// real output over broken schemas (fixture.sh):
//   - the problem matcher for CI logs (docs/handout/problem-matcher.json), on
//     a log of the console and standard error together, as CI keeps it: one
//     problem per failure, with its file, line, column, severity and
//     message, and none from any other line;
//   - the README's VS Code task (recipe vscode/tasks.json), on the same log:
//     the same problems, each file found from the workspace folder, and the
//     column, counted as VS Code counts it, on the token;
//   - both, on every line of standard error in the golden cases: each error
//     and warning one problem, on the path the line starts with; a count or
//     a note none.
// Usage: matchers_test.js <source folder> <folder of the built programs> <program:folder:.extension>...
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const [source, binDir, ...rows] = process.argv.slice(2).map((a, i) => (i < 2 ? path.resolve(a) : a));
const here = __dirname;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'protogen-matchers-'));
let failed = false;
function bad(message) {
  console.log(`FAIL: ${message}`);
  failed = true;
}

function sh(script, args, cwd) {
  const run = spawnSync('bash', ['-c', script, 'sh', ...args], { cwd, encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${script}: ${run.stderr}`);
  return run.stdout;
}

// The problems a matcher finds in a log: each line tried against each of
// its patterns (one line each), as VS Code and the runner do.
function problems(matchers, log) {
  const found = [];
  for (const line of log.split('\n')) {
    for (const matcher of matchers) {
      const pattern = Array.isArray(matcher.pattern) ? matcher.pattern[0] : matcher.pattern;
      const m = new RegExp(pattern.regexp).exec(line);
      if (!m) continue;
      const group = (n) => (n === undefined || m[n] === undefined ? '' : m[n]);
      found.push({ file: group(pattern.file), line: group(pattern.line), column: group(pattern.column),
                   severity: group(pattern.severity), message: group(pattern.message),
                   kind: pattern.kind || 'location', fileLocation: matcher.fileLocation, owner: matcher.owner });
    }
  }
  return found;
}

function same(what, got, want) {
  const show = (list) => list.map((p) => [p.file, p.line, p.column, p.severity, p.message].join(' | ')).sort();
  const g = show(got), w = show(want);
  if (JSON.stringify(g) !== JSON.stringify(w)) {
    bad(`${what}: problems found\n  ${g.join('\n  ')}\nnot\n  ${w.join('\n  ')}`);
  }
}

const recipes = path.join(scratch, 'r');
sh('"$1" "$2" "$3"', [path.join(source, 'tests/build/readme_recipes.sh'), path.join(source, 'README.md'), recipes]);
const ci = JSON.parse(fs.readFileSync(path.join(source, 'docs/handout/problem-matcher.json'), 'utf8'));
let tasks = null;
try {
  tasks = JSON.parse(fs.readFileSync(path.join(recipes, 'vscode/tasks.json'), 'utf8'));
} catch (e) {
  bad(`README has no recipe vscode/tasks.json that JSON reads: ${e.message}`);
}

for (const row of rows) {
  const program = row.split(':')[0];
  const work = path.join(scratch, program);
  fs.mkdirSync(work);
  sh('. "$1"; broken_protol "$2" "$3"', [path.join(here, 'fixture.sh'), work, path.join(source, 'examples/Protol')]);
  // The problems of the fixture, with the message as standard error has it.
  const alone = spawnSync(path.join(binDir, program), [], { cwd: work, encoding: 'utf8' });
  if (alone.status !== 1) bad(`${program}: the exit status is ${alone.status}, not 1`);
  const message = (file) => {
    const line = alone.stderr.split('\n').find((l) => l.startsWith(`${file}:`));
    return line === undefined ? '(none)' : line.replace(/^.*? error: /, '');
  };
  const placed = fs.readFileSync(path.join(work, 'expected.tsv'), 'utf8').trim().split('\n').map((l) => l.split('\t'));
  const unplaced = fs.readFileSync(path.join(work, 'unplaced.txt'), 'utf8').trim().split('\n');
  const want = [
    ...placed.map(([file, line, chars]) => ({ file, line, column: chars, severity: 'error', message: message(file) })),
    ...unplaced.map((file) => ({ file, line: '', column: '', severity: 'error', message: message(file) })),
  ];
  // The log as CI keeps it: the console and standard error in one.
  fs.rmSync(path.join(work, 'Protocal'), { recursive: true, force: true });
  const log = sh('"$1" 2>&1 || true', [path.join(binDir, program)], work);
  if (!log.includes(`${program}: 4 of 5 schemas failed\n`)) bad(`${program}: the log has no count of the failures:\n${log}`);

  same(`${program}: the CI problem matcher`, problems(ci.problemMatcher, log), want);

  if (!tasks) continue;
  const task = tasks.tasks.find((t) => t.label === 'tarnel');
  if (!task) {
    bad('the README\'s tasks.json has no task "tarnel"');
    continue;
  }
  const found = problems(task.problemMatcher, log);
  same(`${program}: the README's VS Code task`, found, want);
  for (const p of found) {
    const [how, root] = p.fileLocation || [];
    if (how !== 'relative' || root !== '${workspaceFolder}') bad(`${p.file}: fileLocation is not relative to the workspace`);
    const file = path.join(work, p.file);
    if (!fs.existsSync(file)) {
      bad(`${program}: ${p.file} is not found from the workspace folder`);
      continue;
    }
    if (p.kind === 'file' || p.line === '') {
      if (p.kind !== 'file') bad(`${program}: ${p.file} has no line, but its pattern is not of kind "file"`);
      continue;
    }
    // VS Code counts a column in UTF-16 units of the line, from 1.
    const text = fs.readFileSync(file, 'utf8').split('\n')[Number(p.line) - 1];
    const token = placed.find(([f]) => f === p.file)[5];
    if (text === undefined || !text.slice(Number(p.column) - 1).startsWith(token)) {
      bad(`${program}: ${p.file}:${p.line}:${p.column} is not on "${token}" as VS Code counts: "${text}"`);
    }
  }
}
// Every form of line that standard error has in the golden cases: each
// error and warning is one problem for both matchers, on the path the line
// starts with; a count or a note is none.
const cases = path.join(source, 'tests/e2e/cases');
const lines = new Set();
for (const c of fs.readdirSync(cases)) {
  for (const row of rows) {
    const file = path.join(cases, c, row.split(':')[0], 'stderr.txt');
    if (fs.existsSync(file)) fs.readFileSync(file, 'utf8').split('\n').filter((l) => l).forEach((l) => lines.add(l));
  }
}
if (lines.size === 0) bad('no golden case has a stderr.txt');
const taskMatchers = tasks ? tasks.tasks.find((t) => t.label === 'tarnel').problemMatcher : [];
for (const line of lines) {
  const problem = / (error|warning): /.exec(line);
  for (const [what, matchers] of [['the CI problem matcher', ci.problemMatcher], ["the README's VS Code task", taskMatchers]]) {
    const found = problems(matchers, line);
    if (!problem) {
      if (found.length) bad(`${what} takes "${line}" for a problem`);
    } else if (found.length !== 1 || found[0].severity !== problem[1] || !line.startsWith(`${found[0].file}:`)) {
      bad(`${what} finds ${JSON.stringify(found)} in "${line}"`);
    }
  }
}

fs.rmSync(scratch, { recursive: true, force: true });
if (!failed) console.log(`problem matchers: ${rows.length} programs' failures found, each at its token`);
process.exit(failed ? 1 : 0);
