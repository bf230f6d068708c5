/*
 * Checks the forms layer without a window system, on virtual time. An EventLoop takes its time
 * from a VirtualClock, so run_for fires timers at exact milliseconds without waiting.
 * ScriptedFrontEnd stands in for the user: answers and modal scripts are queued before the call
 * that opens a box or form, and opened boxes are recorded in front.boxes. Given the loop, it lets
 * other timers tick while a box is open.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "forms/forms.h"

using namespace kz::forms;
using kz::pf::VirtualClock;

TEST(FormsTimer, TicksNeverOverlapAndDoNotQueue) {
    VirtualClock clock;
    EventLoop loop(clock);
    Timer t(loop);
    t.set_interval(5000);
    std::vector<long long> at;
    t.on_timer = [&] {
        at.push_back(clock.now_ms());
        // The second tick starts at 10000 and ends at 22000, so the next is due at 27000. Catch-up
        // ticks would have shown up for 15000 and 20000.
        if (at.size() == 2) clock.advance(12000);  // a tick blocked for 12 s (a sleep)
        if (at.size() == 4) t.set_enabled(false);
    };
    t.set_enabled(true);
    loop.run_for(60000);
    // after the blocked tick the next one comes one interval later, with no queued catch-up
    EXPECT_EQ(at, (std::vector<long long>{5000, 10000, 27000, 32000}));
    EXPECT_FALSE(t.enabled());
    // re-enabling restarts the interval from now
    long long now = clock.now_ms();
    t.set_enabled(true);
    // Stops one millisecond short of the interval, so the count must still be 4; the next
    // millisecond brings the fifth tick.
    loop.run_for(4999);
    EXPECT_EQ(at.size(), 4u);
    loop.run_for(1);
    ASSERT_EQ(at.size(), 5u);
    EXPECT_EQ(at.back(), now + 5000);
}

TEST(FormsTimer, KeepsTickingWhileAScriptedModalBoxIsOpen) {
    VirtualClock clock;
    EventLoop loop(clock);
    ScriptedFrontEnd front(&loop);
    Form form(front);
    Timer watch(loop), other(loop);
    watch.set_interval(5000);
    other.set_interval(1000);
    int watch_ticks = 0, other_ticks = 0, answer = 0;
    other.on_timer = [&] { ++other_ticks; };
    watch.on_timer = [&] {
        ++watch_ticks;
        if (watch_ticks == 1) answer = form.message_box("Process is running. Do you stop it?", MsgType::Warning, mbYes | mbNo);
    };
    // Must be queued before the loop runs, because the box opens inside the first watch tick at
    // 5000.
    front.answer(mrYes, 10000);  // the user answers after 10 s
    watch.set_enabled(true);
    other.set_enabled(true);
    loop.run_for(5000);
    EXPECT_EQ(answer, mrYes);
    EXPECT_EQ(watch_ticks, 1);        // its own handler was still open: no nested tick
    // The box holds the clock from 5000 to 15000 within this run_for, so the 1000 ms timer gets
    // about 15 ticks rather than 5.
    EXPECT_GE(other_ticks, 14);       // the other timer ticked on inside the box
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].type, MsgType::Warning);
    ASSERT_EQ(front.boxes[0].buttons.size(), 2u);
    EXPECT_EQ(front.boxes[0].buttons[1].first, mrNo);
    // nobody left to answer: the box is declined
    EXPECT_EQ(form.message_box("again?", MsgType::Warning, mbYes | mbNo), mrNo);
    // An unanswered box with only an OK button yields mrOk, not mrNo.
    EXPECT_EQ(form.message_box("note", MsgType::Information, mbOK), mrOk);
}

TEST(Forms, ModalFormCloseEventAndControls) {
    ScriptedFrontEnd front;
    Form dlg(front);
    Edit edit;
    edit.max_length = 6;
    edit.on_key_press = [](char& k) {
        // Setting the key to 0 drops it. From "12a34567" the filter removes the a, and max_length
        // cuts 1234567 to 123456.
        if (k < '0' || k > '9') k = 0;
    };
    int shows = 0, closes = 0;
    dlg.on_show = [&] { ++shows; };
    dlg.on_close = [&](CloseAction&) { ++closes; };
    // The script serves one show_modal only, so the second call below finds none and is cancelled.
    front.modal([&](Form& f) {
        edit.type("12a34567");
        f.set_modal_result(mrYes);
    });
    EXPECT_EQ(dlg.show_modal(), mrYes);
    EXPECT_EQ(edit.text, "123456");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(dlg.show_modal(), mrCancel);  // unanswered: cancelled

    Form main(front);
    bool keep = true;
    main.on_close = [&](CloseAction& a) {
        // Setting None vetoes the close: close() returns false and the form stays showing.
        if (keep) a = CloseAction::None;
    };
    main.show();
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.showing());
    keep = false;
    EXPECT_TRUE(main.close());

    ListBox list;
    list.items = {"a", "b"};
    int clicks = 0;
    list.on_click = [&] { ++clicks; };
    // An index past the two items leaves nothing selected and fires no click; clicks reaches 1
    // only through choose.
    list.set_index(5);
    EXPECT_EQ(list.item_index, -1);
    EXPECT_TRUE(list.choose(1));
    EXPECT_EQ(clicks, 1);
    Button b;
    b.on_click = [&] { ++clicks; };
    b.enabled = false;
    EXPECT_FALSE(b.click());
    EXPECT_EQ(clicks, 1);
    ProgressBar bar;
    bar.set_position(140);
    EXPECT_EQ(bar.position, 100);
    StringGrid g;
    g.set_row_count(3);
    g.set_cell(1, 2, "x");
    // Shrinking to two rows discards row 2, and reading the lost cell gives an empty string.
    g.set_row_count(2);
    EXPECT_EQ(g.cell(1, 2), "");
    EXPECT_FALSE(g.select_cell(0, 5));
}

TEST(FormsRtl, FloatToStrAndNumbers) {
    EXPECT_EQ(float_to_str(3000.0), "3000");
    // Widening 0.1f to double exposes its rounding error, shown to 15 significant digits.
    EXPECT_EQ(float_to_str(static_cast<double>(0.1f)), "0.100000001490116");
    EXPECT_EQ(float_to_str(1e20), "1E20");
    EXPECT_EQ(float_to_str(1e-5), "1E-5");
    EXPECT_EQ(float_to_str(-2.5), "-2.5");
    double d;
    EXPECT_TRUE(parse_double(" 1.5 ", &d));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(parse_double("1.5x", &d));
    EXPECT_FALSE(parse_double("", &d));
    long long i;
    EXPECT_TRUE(parse_int("+12", &i));
    EXPECT_FALSE(parse_int("12.7", &i));
    EXPECT_EQ(format_fixed(0.333, 2), "0.33");
    EXPECT_EQ(now_stamp().size(), 19u);
}

TEST(FormsApplication, EscapedExceptionShowsTheErrorBox) {
    VirtualClock clock;
    EventLoop loop(clock);
    ScriptedFrontEnd front(&loop);
    Application app(front, loop);
    app.title = "Update";
    EXPECT_FALSE(app.guarded([] { throw std::runtime_error("disk full"); }));
    ASSERT_EQ(front.boxes.size(), 1u);
    EXPECT_EQ(front.boxes[0].caption, "Update");
    EXPECT_EQ(front.boxes[0].text, "disk full");
    EXPECT_EQ(front.boxes[0].type, MsgType::Error);
    EXPECT_TRUE(app.guarded([] {}));

    Form main(front);
    Timer closer(loop);
    closer.set_interval(1000);
    // This tick at 1000 is what ends app.run; the earlier error box used no virtual time, so the
    // clock reads exactly 1000 afterwards.
    closer.on_timer = [&] { main.close(); };
    closer.set_enabled(true);
    app.run(main);  // returns once the main form is closed
    EXPECT_TRUE(main.closed());
    EXPECT_EQ(clock.now_ms(), 1000);
}
