#!/bin/sh
# Runs a Windows program under Wine, named as the tests name the programs
# (without .exe): the runner of the Wine handout tests. WINEPREFIX and
# WINEDEBUG come from the caller (wine_test.sh).
# Usage: in_wine.sh <program, without .exe>
exec /usr/lib/wine/wine64 "$1.exe"
