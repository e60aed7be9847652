#!/usr/bin/env python3
"""Sums a wineserver -d1 trace between the markers of bench/BenchTrace.h.

A marker is an atom added by the benchmark: "corvane-trace begin STEP COUNT" and "corvane-trace end STEP". Requests
are counted from the begin to the end, for the thread that set the markers and for the threads its process made,
and divided by COUNT (the repetitions of the step)."""
import collections
import re
import sys

REQUEST = re.compile(r'^([0-9a-f]{4}): ([a-z_0-9]+)\( ')
REPLY_TID = re.compile(r'^([0-9a-f]{4}): new_thread\(\) = 0 \{ tid=([0-9a-f]{4})')
MARK = re.compile(r'^([0-9a-f]{4}): add_atom\( name=L"corvane-trace (begin|end) ([^"]*)" \)')

# Requests grouped under the names the breakdown uses.
GROUPS = [
    ('socket send', {'send_socket'}),
    ('socket receive', {'recv_socket'}),
    ('socket async result', {'set_async_direct_result', 'get_async_result'}),
    ('socket other', {'get_socket_info', 'socket_get_events', 'socket_set_events', 'sock_ioctl', 'ioctl',
                      'get_socket_event', 'set_socket_event', 'enable_socket_event', 'register_async'}),
    ('handle to fd', {'get_handle_fd'}),
    ('message peek/get', {'get_message'}),
    ('message post/send', {'send_message', 'post_quit_message', 'send_hardware_message'}),
    ('message reply', {'reply_message', 'accept_hardware_message', 'get_message_reply'}),
    ('wait (select)', {'select'}),
    ('timer set/kill', {'set_win_timer', 'kill_win_timer'}),
    ('window and class', {'get_window_info', 'get_window_tree', 'set_window_info', 'get_window_rectangles',
                          'get_window_children', 'get_window_parents', 'create_window', 'destroy_window',
                          'set_window_pos', 'get_visible_region', 'set_window_text', 'get_window_text',
                          'get_window_property', 'set_window_property', 'get_update_region', 'update_window_zorder',
                          'redraw_window', 'get_window_region', 'get_class_info', 'set_class_info'}),
]


def group_of(name):
    for label, names in GROUPS:
        if name in names:
            return label
    return 'other: ' + name


def marking_thread(path):
    with open(path, errors='replace') as trace:
        for line in trace:
            mark = MARK.match(line)
            if mark:
                return mark.group(1)
    return None


def main(path):
    main_tid = marking_thread(path)
    family = {main_tid}
    open_steps = {}
    counts = collections.OrderedDict()  # step -> {'count': n, 'client': Counter, 'others': Counter}
    with open(path, errors='replace') as trace:
        for line in trace:
            mark = MARK.match(line)
            if mark:
                tid, which, text = mark.groups()
                if tid != main_tid:
                    continue
                if which == 'begin':
                    step, _, count = text.rpartition(' ')
                    open_steps[step] = True
                    entry = counts.setdefault(step, {'count': 0, 'client': collections.Counter(),
                                                     'others': collections.Counter()})
                    entry['count'] += int(count)
                else:
                    open_steps.pop(text, None)
                continue
            made = REPLY_TID.match(line)
            if made and made.group(1) in family:
                family.add(made.group(2))
                continue
            request = REQUEST.match(line)
            if not request or not open_steps:
                continue
            tid, name = request.groups()
            if tid not in family:
                continue
            side = 'client' if tid == main_tid else 'others'
            for step in open_steps:
                counts[step][side][group_of(name)] += 1
    for step, entry in counts.items():
        n = max(entry['count'], 1)
        print('%s: Wine server calls per repetition (%d repetitions)' % (step, entry['count']))
        labels = sorted(set(entry['client']) | set(entry['others']),
                        key=lambda label: -(entry['client'][label] + entry['others'][label]))
        print('  %-28s %10s %10s' % ('', 'client', 'peer'))
        for label in labels:
            print('  %-28s %10.1f %10.1f' % (label, entry['client'][label] / n, entry['others'][label] / n))
        print('  %-28s %10.1f %10.1f' % ('total', sum(entry['client'].values()) / n,
                                         sum(entry['others'].values()) / n))


if __name__ == '__main__':
    main(sys.argv[1])
