#pragma once
// The performance counter: one clock for this process and every program it watches, so a time that a
// started program records can be compared with the times seen from outside.

long long CounterNow();
// Milliseconds from one counter value to a later one (negative when "to" is earlier).
double MsBetween(long long from, long long to);
