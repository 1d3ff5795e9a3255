// DIALOG's specification strings: keywords by their letters, the five numbers, the text up
// to a comma or to the end, the extra field, COLOR, and the built-in file layouts.
#include <gtest/gtest.h>

#include "core/gui/dialog.h"
#include "core/gui/gui_state.h"
#include "core/gui/mouse_driver.h"

namespace {

// Keywords match whatever their case and after leading blanks, and "Press" also yields pushbutton.
// Several keywords share one kind, such as ok with pushbutton or filepath with ltext, so both
// fields are checked.
TEST(DialogSpec, KeywordsByTheirLetters) {
    struct Case {
        char const* spec;
        DialogKeyword keyword;
        // The value -1 is expected where a keyword has no dlgkind: COLOR and the unknown rows.
        int16_t kind;
    };
    Case const cases[] = {
        {"COLOR,1,2", DialogKeyword::color, -1},
        {"pushbutton,1,2,3,4,5,Go", DialogKeyword::pushbutton, dlgkind::push},
        {"Press,1,2,3,4,5,Go", DialogKeyword::pushbutton, dlgkind::push},
        {"ok,1,2,3,4,5,OK", DialogKeyword::ok, dlgkind::push},
        {"  LTEXT,1,2,3,4,5,x", DialogKeyword::ltext, dlgkind::statictext},
        {"filepath,1,2,3,4,5,", DialogKeyword::filepath, dlgkind::statictext},
        {"filelist,1,2,3,4,5,*.*", DialogKeyword::filelist, dlgkind::list},
        {"dirlist,1,2,3,4,5,", DialogKeyword::dirlist, dlgkind::list},
        {"disklist,1,2,3,4,5,", DialogKeyword::disklist, dlgkind::list},
        {"editfield,1,2,3,4,5,", DialogKeyword::edit, dlgkind::edit},
        {"filenameR,1,2,3,4,5,", DialogKeyword::filename, dlgkind::edit},
        {"radio,1,2,3,4,5,a", DialogKeyword::radio, dlgkind::option},
        {"group,1,2,3,4,5,g", DialogKeyword::group, dlgkind::group},
        {"check,1,2,3,4,5,c", DialogKeyword::check, dlgkind::check},
        {"listbox,1,2,3,4,5,", DialogKeyword::unknown, -1},  // the DOS build has no plain list
        {"xyz,1,2,3,4,5,", DialogKeyword::unknown, -1},
    };
    for (auto const& c : cases) {
        DialogSpec d = parse_dialog_spec(c.spec, true);
        EXPECT_EQ(d.keyword, c.keyword) << c.spec;
        EXPECT_EQ(d.kind, c.kind) << c.spec;
    }
}

TEST(DialogSpec, NumbersTextAndExtra) {
    // Blanks around a number or before the text do not count. The text ends at the comma after
    // Red, and the 1 behind it becomes extra.
    DialogSpec r = parse_dialog_spec("radio, 2, 5 ,12x,1,20,  &Red,1", true);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 5);
    EXPECT_EQ(r.width, 12);  // atol stops at the x
    EXPECT_EQ(r.id, 20);
    EXPECT_EQ(r.text, "Red");
    EXPECT_EQ(r.extra, 1);
    // With false as second argument the ampersand stays in the text; with true, as above, it is
    // removed.
    EXPECT_EQ(parse_dialog_spec("radio,2,5,12,1,20,&Red", false).text, "&Red");
    DialogSpec e = parse_dialog_spec("edit,1,1,10,1,7,a, b, c", true);
    EXPECT_EQ(e.text, "a, b, c") << "an edit field's text runs to the end";
    // The last letter of filenameW or filenameR decides the write flag.
    DialogSpec w = parse_dialog_spec("filenameW,1,1,10,1,7,NEW.TXT", true);
    EXPECT_TRUE(w.write);
    EXPECT_EQ(w.text, "NEW.TXT");
    EXPECT_FALSE(parse_dialog_spec("filenameR,1,1,10,1,7,", true).write);
    // Unlike an edit field, a filelist ends its text at the comma, so 16 goes to extra.
    DialogSpec f = parse_dialog_spec("filelist,1,1,10,5,9,*.BAS,16", true);
    EXPECT_EQ(f.text, "*.BAS");
    EXPECT_EQ(f.extra, 16);
    // Two numbers of five leave the spec incomplete.
    EXPECT_FALSE(parse_dialog_spec("pushbutton,1,2", true).complete);
    // Seven numbers are given but six are kept; the final 9 is dropped.
    DialogSpec colour = parse_dialog_spec("COLOR,1,15,14,0,3,7,9", true);
    EXPECT_EQ(colour.colors, (std::vector<long>{1, 15, 14, 0, 3, 7}));
}

TEST(DialogSpec, FileLayouts) {
    DialogRequest open = file_dialog_layout(0, false, "A.TXT", "C:\\WORK", "*.TXT");
    // An assertion, because the lines below index into specs.
    ASSERT_EQ(open.specs.size(), 8u);
    EXPECT_EQ(open.specs[1], "filenameR,2,2,30,3,100,A.TXT");
    EXPECT_EQ(open.specs[2], "filepath,19,8,26,1,101,C:\\WORK");
    EXPECT_EQ(open.specs[3], "filelist,2,6,15,12,152,*.TXT");
    EXPECT_EQ(open.width, 50);
    // With 16 as first argument the name field's width 30 becomes 240 (times 8) and its height 3
    // becomes 48 (times 16). The true selects filenameW.
    DialogRequest save = file_dialog_layout(16, true, "", "", "*.*");
    EXPECT_EQ(save.specs[1], "filenameW,16,34,240,48,100,");
    EXPECT_EQ(save.height, 320);
    EXPECT_TRUE(parse_dialog_spec(save.specs[1], true).write);
}

// One driver carries its state through the whole test, so the order of the steps matters. Reset
// centres the pointer: 640 / 2 = 320 and 200 / 2 = 100.
TEST(MouseDriver, ResetShowHideAndClamp) {
    MouseDriver m;
    EXPECT_TRUE(m.reset(640, 200));
    EXPECT_EQ(m.x(), 320);
    EXPECT_EQ(m.y(), 100);
    EXPECT_FALSE(m.visible()) << "reset hides the pointer";
    m.show();
    EXPECT_TRUE(m.visible());
    m.hide();
    m.hide();
    m.show();
    EXPECT_FALSE(m.visible()) << "two hides need two shows";
    m.show();
    m.show();
    EXPECT_TRUE(m.visible()) << "a show beyond the count changes nothing";
    // Positions are clamped to 0 up to size - 1, so 700 becomes 639 and -5 becomes 0.
    m.apply({700, -5, 1});
    EXPECT_EQ(m.x(), 639);
    EXPECT_EQ(m.y(), 0);
    EXPECT_EQ(m.buttons(), 1);
    // The result of reset tells whether a driver is installed.
    m.set_installed(false);
    EXPECT_FALSE(m.reset(640, 200));
}

}  // namespace
