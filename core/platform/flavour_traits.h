#pragma once
// The plain facts in which the two flavours of the program model differ: how the storage
// areas start and grow, the print-window rules of the text console, what FRE and the system
// values answer, and what the loader takes from the image. The core asks these (or the
// flavour's interface), never which flavour it runs. Each flavour supplies its own; both
// are defined here so that tests can run one program under either.
#include <algorithm>
#include <cstdint>

struct FlavourTraits {
    // The storage areas (array storage and string text area): usable bytes at the start,
    // bytes allocated per usable byte (room the growth takes without moving), whether they
    // grow on demand, by at least growth_step, until they reach area_limit.
    uint32_t array_area_start = 0;
    uint32_t string_area_start = 0;
    uint32_t area_allocation_factor = 1;
    bool areas_grow = false;
    uint32_t growth_step = 0;
    uint32_t area_limit = 0;
    // A store beyond the usable string area first prints a warning and waits for a key.
    bool warns_past_string_area = false;

    // The print window. true: LOCATE and the scroll area take their numbers as given (a text
    // window of its own keeps them); false: they are checked against the screen and, in the
    // pixel-addressed modes, turned from pixels into cells.
    bool positions_as_given = false;
    // PRINT's line end puts currentcol back at the window's left column.
    bool line_end_resets_column = false;
    // A comma in PRINT moves to the next print zone also in the pixel-addressed modes.
    bool zones_in_pixel_modes = true;
    // COLOR in text mode sets the attribute of the text screen.
    bool text_attribute_colours = true;
    // The INPUT line editor echoes typed characters at the cursor also in the pixel-addressed
    // modes (false: the text there is redrawn whole after every key instead).
    bool input_echo_in_pixel_modes = true;

    // MOUSEX / MOUSEY. true: cells of charxsize x charysize (pixels in the graphics modes)
    // counted from the text window's corner; false: the 8-pixel cells of the whole screen,
    // less the menu bar.
    bool mouse_in_text_window = false;
    // MOUSEON puts the normal text cursor back.
    bool mouse_on_restores_cursor = true;

    // What the loader takes from the image and keeps across CHAIN.
    bool cell_size_from_image = false;   // the first load takes charxsize / charysize
    bool chain_keeps_main_surface = false;  // DClist[0] (the main window) survives CHAIN

    // FRE's answer, and the system value of the operating system (1 DOS, 2 Windows).
    uint32_t free_memory = 0;
    int16_t ostype = 0;

    // LOADBITMAP. A rectangle reaching past the image's right or bottom edge is cut at it
    // (false: only lengths larger than the image are cut); thinning by an odd factor drops a
    // column; of two equally near mode colours the higher number wins (false: the lower);
    // colorconvert takes table indexes modulo bitmap_identity_modulo as colour numbers; a
    // file without a colour table is refused in a mode of at most 256 colours.
    bool bitmap_cuts_start_plus_length = true;
    bool bitmap_odd_thinning_one_less = true;
    bool bitmap_ties_to_higher = false;
    uint16_t bitmap_identity_modulo = 16;
    bool bitmap_needs_table_in_palette_modes = false;

    // Statements between two polls of the flavour (messages, mouse, the sound queue) and of
    // the stops.
    uint32_t poll_interval = 4096;
};

// DOS sized its two areas from the free far heap: 35 % for the array storage area and 50 %
// for the string text area, each at most 65535 bytes. We answer as a DOS machine with 600 KB
// free would, so both come out at their 65535-byte limit.
inline constexpr uint32_t dos_memavailable = 600u * 1024u;

inline constexpr FlavourTraits dos_traits = [] {
    FlavourTraits t;
    t.array_area_start = std::min<uint32_t>(static_cast<uint32_t>(uint64_t{dos_memavailable} * 35 / 100), 65535);
    t.string_area_start = std::min<uint32_t>(static_cast<uint32_t>(uint64_t{dos_memavailable} * 50 / 100), 65535);
    t.warns_past_string_area = true;
    t.free_memory = dos_memavailable;
    t.ostype = 1;
    return t;
}();

// The Windows run-time starts both areas small and grows them on demand; the free global
// memory it reports is a fixed figure, like the DOS one, so a program sees the same number on
// every host.
inline constexpr FlavourTraits windows_traits = [] {
    FlavourTraits t;
    t.array_area_start = 1000;
    t.string_area_start = 1000;
    t.area_allocation_factor = 2;
    t.areas_grow = true;
    t.growth_step = 5000;
    t.area_limit = 60000;
    t.positions_as_given = true;
    t.line_end_resets_column = true;
    t.zones_in_pixel_modes = false;
    t.text_attribute_colours = false;
    t.input_echo_in_pixel_modes = false;
    t.mouse_in_text_window = true;
    t.mouse_on_restores_cursor = false;
    t.cell_size_from_image = true;
    t.chain_keeps_main_surface = true;
    t.bitmap_cuts_start_plus_length = false;
    t.bitmap_odd_thinning_one_less = false;
    t.bitmap_ties_to_higher = true;
    t.bitmap_identity_modulo = 256;
    t.bitmap_needs_table_in_palette_modes = true;
    t.free_memory = 16u * 1024u * 1024u;
    t.ostype = 2;
    return t;
}();
