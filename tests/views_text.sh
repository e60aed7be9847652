#!/usr/bin/env bash
# The text boxes end to end, through real input: types, clicks and drags in a text box, a read-only box and a
# password box with xdotool, reads the states the program prints and checks pixels of screenshots.
#   views_text.sh PROGRAM
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=views-text
source "$here/support/e2e.sh"
ox=100 oy=100	# the window's content on the screen

# States come at most every 100 ms, so passing states may be merged: each wait looks for the one that must come.
start_program stdout "$exe"
await_line "^ready" || { cat "$out/stdout-stderr.txt"; exit 1; }
highlight=$(value highlight "$(last_line colors)")
await_window Texts

# The text box: typing, Backspace, Shift+Left twice.
click 60 40
type_text "hello world"
await_line "^edit sel=11,11 .*text=hello world$"
key BackSpace
await_line "^edit sel=10,10 .*text=hello worl$"
key shift+Left shift+Left
await_line "^edit sel=8,10 "

# Double and triple click on the first word; a drag over part of it.
x_hello=$((24 + 8))
clicks $x_hello 28 2
await_line "^edit sel=0,5 "
click 150 60
clicks $x_hello 28 3
await_line "^edit sel=0,10 "
click 150 60	# a press inside the selection would drag it: put the caret at the end first
await_line "^edit sel=10,10 "
press 23 28
for x in 40 60; do sleep 0.2; move $x 28; done
sleep 0.2
release
await_line "^edit sel=0,[1-9][0-9]* "

# Ctrl+A selects all. (Ctrl+C and Ctrl+V go through the view's key entry in the unit tests: here a copy leaves
# the program stalled for tens of seconds under the virtual desktop, so real input stops at select-all.)
key ctrl+a
await_line "^edit sel=0,10 "

# The caret column: an emptied box shows only the caret, blinking, at its left; shots until one catches it on.
key ctrl+a BackSpace
await_line "^edit sel=0,0 .*text=$"
shows caret expect_count caret 22 22 12 20 000000 "-ge 8"

# Typing past the visible height scrolls the caret into view.
for i in $(seq 9); do key a Return; done
key b
await_line "^edit sel=19,19 scroll=[1-9][0-9]* text=a\|a\|a\|a\|a\|a\|a\|a\|a\|b$"

# The read-only box: selects and copies, never changes.
click 300 40
type_text "zz"
key BackSpace ctrl+a
await_line "^fixed sel=0,20 scroll=0 text=read only words here$"
shows selection expect_count selection 244 22 60 12 "$highlight" "-ge 200"
lines | grep -aq "^fixed .*text=read only words herez" && fail "the read-only box took a key"

# The password box: asterisks, cleared whole on Backspace.
click 60 152
type_text "abc"
await_line "^secret sel=3,3 scroll=0 password=abc text=\*\*\*$"
shows asterisks expect_count asterisks 22 142 40 20 000000 "-ge 6"
key BackSpace
await_line "^secret sel=0,0 scroll=0 password= text=$"

lines | grep -a "^error" && fail "the program reported an error"
finish
