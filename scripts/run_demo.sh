#!/bin/sh
# Shows the engine at work on the demo folder.
set -eu
BUILD=${1:-build/release}
cd demo
"../$BUILD/apps/qv" CARD x ANYID "/NSUNSET.GIF" ANY "/NSUNSET.GIF /PF /SB"
