/*
 * Stores plain pointers to the flavour and its devices, so the flavour must outlive the runtime's
 * use.
 */
#include "core/platform/flavour.h"

#include "core/runtime.h"

void bind_flavour(Runtime& rt, Flavour& flavour) {
    rt.backend = &flavour;
    rt.traits = flavour.traits();
    rt.poll_interval = rt.traits.poll_interval;
    rt.text = &flavour.text_device();
    rt.printer = &flavour.printer();
    // Comes last, so attach finds the traits and devices already set.
    flavour.attach(rt);
}
