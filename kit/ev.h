// The event loop: timers registered by modules, a clock that tests can drive, and the run-until-idle helper.
#pragma once

#include "om.h"

#define EV_TIMEOUT 5
#define EV_INPUT 1

typedef void (*EVfunc)(void* arg);

// kind 5 (EV_TIMEOUT): callback(arg) runs on the main loop every period_ms between updates until removed.
// kind 1 (EV_INPUT): callback(arg) runs on the main loop, between updates, whenever the descriptor has something to
// read or has reached its end (the period is not used); the main loop waits on the descriptors instead of sleeping.
// A callback that finds the end must remove its registration, or it is called again at once.
int EVadd_select(int kind, int descriptor, EVfunc callback, EVfunc callback2, void* arg, int period_ms);
// Removes every registration with the same kind, callback and argument (neither the descriptor nor the period is
// compared).
int EVdel_select(int kind, int descriptor, EVfunc callback, EVfunc callback2, void* arg, int period_ms);

namespace kz::kit {

// Switches the loop to a virtual clock that only advance_clock moves (tests). Starts at 0 ms.
void use_virtual_clock(bool on);
// Milliseconds of the loop's clock (virtual or monotonic); everything that polls takes its time from here.
int64_t ev_now_ms();
// Waits ms milliseconds: on the virtual clock the time moves on at once without sleeping.
void ev_sleep_ms(int64_t ms);
// Moves the virtual clock forward, firing due timers in due-time order, each followed by the updates it caused;
// descriptors that are ready are served first and after every timer.
void advance_clock(int64_t ms);
// Runs pending updates, the descriptors that are ready and the timers due now until nothing is left to do.
void run_until_idle();
// Ends OMmain_loop after the current callback or update.
void quit_main_loop();
int timer_count();
// Descriptors watched for input (EV_INPUT).
int input_watch_count();

}  // namespace kz::kit
