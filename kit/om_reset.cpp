// Reset of the whole kit state (tests, a new session): objects, types, queues, timers, status, paths, views.
#include <cstdlib>

#include "gfx_gd.h"
#include "om_internal.h"

using namespace kz::kit::detail;

void kz::kit::reset() {
    auto& st = S();
    // drop everything below the root, then the root
    if (Obj* r = at(st.root)) destroy(r);
    for (auto& h : st.hand) {
        if (h.second.src != HandEntry::Direct || h.second.orphaned) std::free(h.first);
    }
    st.hand.clear();
    st.shared_blocks.clear();
    st.slots.clear();
    st.slots.resize(1);
    st.free_slots.clear();
    st.pending.clear();
    st.ctx.clear();
    st.running = false;
    st.running_stack.clear();
    st.cstructs.clear();
    st.types.clear();
    st.anon_types.clear();
    st.guard_trips = 0;
    st.resize_queue.clear();
    st.unresolved.clear();
    st.relink_queue.clear();
    reset_event_loop();
    reset_status();
    reset_paths();
    reset_startup();
    kz::gfx::reset();
    Obj* root = create(nullptr, intern("Root"), Kind::Group);
    st.root = root->self;
    load_prelude();
}
