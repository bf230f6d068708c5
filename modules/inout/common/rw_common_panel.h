// The update of the rewriter modules that keep a panel and one project file in step: the write direction when
// "go_rewrite" fired, else the read direction when "visible" or "refresh" fired.
#pragma once

#include "rw_common.h"

namespace kz::rw {

// Which direction an event asks for, from the three triggers read in their order; false after a report.
enum class Direction { none, write, read };
inline bool direction(const char* module, OMobj_id obj, int seq, Direction* d) {
    bool go = false, visible = false, refresh = false;
    if (!trigger(module, obj, "go_rewrite", seq, &go) || !trigger(module, obj, "visible", seq, &visible) ||
        !trigger(module, obj, "refresh", seq, &refresh))
        return false;
    *d = go ? Direction::write : (visible || refresh ? Direction::read : Direction::none);
    return true;
}

// The two steps run by direction: 1, or 0 after reporting the failed step's name. After a write "end" (and
// the extra output, when named) become 1.
template <class Write, class Read>
int run_panel(const char* module, OMobj_id obj, Direction d, Write write, const char* write_text, Read read,
              const char* read_text, const char* extra_output = nullptr) {
    if (d == Direction::write) {
        if (write() != 1) {
            KZmodule_error(module, write_text);
            return 0;
        }
        if (!KZmodule_set_int(module, obj, "end", 1)) return 0;
        return !extra_output || KZmodule_set_int(module, obj, extra_output, 1) ? 1 : 0;
    }
    if (d == Direction::read && read() != 1) {
        KZmodule_error(module, read_text);
        return 0;
    }
    return 1;
}

// The whole update of a panel module whose steps take (file name, "param").
using PanelStep = int (*)(const char* filename, OMobj_id param);
inline int panel_update(const char* module, OMobj_id obj, int seq, PanelStep write, const char* write_text,
                        PanelStep read, const char* read_text, const char* extra_output = nullptr) {
    const OMobj_id param = sub(obj, "param");
    Direction d;
    char name[KZ_PATH_LEN];
    if (!direction(module, obj, seq, &d) || !filename(module, obj, name)) return 0;
    return run_panel(
        module, obj, d, [&] { return write(name, param); }, write_text, [&] { return read(name, param); },
        read_text, extra_output);
}

}  // namespace kz::rw
