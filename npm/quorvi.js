#!/usr/bin/env node
// Starts the quorvi built for this platform, which the package holds in a
// folder named <platform>-<arch> (linux-x64, ...; quorvi.exe in win32-x64
// and win32-arm64). Standard input, output and error are the program's own,
// and its exit status is this one's, so that a build step sees exactly what
// the program does.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.join(__dirname, '..');
const platform = `${process.platform}-${process.arch}`;
const program = path.join(root, platform, process.platform === 'win32' ? 'quorvi.exe' : 'quorvi');

function fail(message) {
  process.stderr.write(`quorvi: ${message}\n`);
  process.exit(1);
}

if (!fs.existsSync(program)) {
  const { homepage } = require(path.join(root, 'package.json'));
  fail(`this package holds no build for ${platform}; build quorvi from source with CMake ` +
       `and a C++20 compiler (cmake --preset release && cmake --build --preset release): ${homepage}`);
}
const run = spawnSync(program, process.argv.slice(2), { stdio: 'inherit' });
if (run.error) {
  fail(`cannot start ${program}: ${run.error.message}`);
}
if (run.signal) {
  // Ended by a signal: end by the same one, or where this process ignores
  // it (as node does SIGPIPE) with the status a shell gives for it.
  process.kill(process.pid, run.signal);
  process.exit(128 + os.constants.signals[run.signal]);
}
process.exit(run.status);
