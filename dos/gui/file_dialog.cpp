// The file dialog logic of the DOS build: the file, directory and drive lists filled over
// the DOS drive mapping, the OK check of a typed name (a pattern lists again, a directory
// is entered, a file is looked for), and the marks of option and check buttons.
#include <algorithm>

#include "core/files/dos_paths.h"
#include "core/gui/gui.h"
#include "core/runtime.h"
#include "dos/gui/dialog_manager.h"

namespace dos_gui {

namespace {

// The entries a DOS directory search finds: the name pattern in the pattern's directory,
// taking hidden, system and directory entries only when the attribute mask asks for them.
std::vector<DosDirEntry> find_files(Runtime& rt, std::string const& dos_pattern, unsigned attributes) {
    std::vector<DosDirEntry> found;
    DosSearch search = split_search_pattern(rt.drives, dos_pattern);
    if (!search.ok) return found;
    constexpr uint8_t special = dosattr::hidden | dosattr::system | dosattr::directory;
    for (DosDirEntry const& e : list_dos_directory(search.host_dir, !search.at_root)) {
        if ((e.attrib & special & ~attributes) != 0) continue;
        if (e.dos_name == "." || e.dos_name == "..") continue;
        if (dos_pattern_match(search.pattern, e.dos_name)) found.push_back(e);
    }
    return found;
}

// The current directory of the current drive without drive letter and leading "\", empty
// at the root (the getcurdir form).
std::string current_dir_form(Runtime& rt) {
    std::string d = dos_current_directory(rt.drives);
    std::size_t slash = d.find('\\');
    return slash == std::string::npos ? std::string() : d.substr(slash + 1);
}

// Fills a list with entries while its block has room (each entry and its zero byte, plus
// the empty entry that ends the list).
void fill_list(dosdialog& list, std::vector<std::string> const& entries) {
    list.lplisttext.clear();
    std::size_t used = 1;
    for (auto const& e : entries) {
        if (used + e.size() + 1 > list.list_capacity) break;
        used += e.size() + 1;
        list.lplisttext.push_back(e);
    }
    list.listmax = static_cast<int>(list.lplisttext.size());
}

bool is_separator(char c) { return c == '\\' || c == ':'; }

}  // namespace

int DialogManager::DlgDirListX(std::string& path, std::string const& pattern, unsigned listid, unsigned pathid,
                               unsigned attributes) {
    int li = listid == 0 ? -1 : last_with_id(listid);
    if (li < 0 || !g.dosdpt[li].has_list) return 0;
    g.dosdpt[li].lplisttext.clear();
    g.dosdpt[li].listmax = 0;

    if (path.size() >= 2 && path[1] == ':') {
        (void)change_drive(rt.drives, path[0]);
    } else if (!path.empty()) {
        path = std::string(1, static_cast<char>('A' + rt.drives.current)) + ":\\" + path;
    }
    if (!path.empty() && path.back() == ':') path += "\\";
    if (!path.empty()) (void)change_directory(rt.drives, path);  // a directory that is not there is ignored
    SetDlgItemTextx(pathid, path);

    int focus = no_focus_change;
    if (g.dlgdirlistid > 0) {
        if (int di = last_with_id(g.dlgdirlistid); di >= 0 && g.dosdpt[di].has_list) {
            path = current_dir_form(rt);
            std::vector<std::string> entries{std::string(1, static_cast<char>('A' + rt.drives.current)) + ":"};
            std::size_t depth = 0;
            for (std::size_t from = 0; from < path.size();) {
                std::size_t to = path.find('\\', from);
                if (to == std::string::npos) to = path.size();
                entries.push_back(std::string(++depth, ' ') + path.substr(from, to - from));
                from = to + 1;
            }
            for (DosDirEntry const& e : list_dos_directory(host_current_directory(rt.drives), false))
                if (e.attrib == dosattr::directory && !e.dos_name.empty() && e.dos_name[0] != '.')
                    entries.push_back(std::string(depth + 1, ' ') + e.dos_name);
            fill_list(g.dosdpt[di], entries);
            displaybutton(di, focus);
        }
    }
    if (g.dlgdisklistid > 0) {
        if (int ki = last_with_id(g.dlgdisklistid); ki >= 0 && g.dosdpt[ki].has_list) {
            // The drives this run has mapped, as the program knows them.
            std::vector<std::string> entries;
            for (int d = 0; d < DosDrives::count; ++d)
                if (!rt.drives.root[d].empty()) entries.push_back(std::string(1, static_cast<char>('A' + d)) + ":");
            fill_list(g.dosdpt[ki], entries);
            g.dosdpt[ki].listselected = none_selected;
            displaybutton(ki, focus);
        }
    }
    dosdialog& files = g.dosdpt[li];
    files.listselected = none_selected;
    files.listbottom = 0;
    std::vector<std::string> names;
    for (DosDirEntry const& e : find_files(rt, pattern, attributes)) names.push_back(e.dos_name);
    fill_list(files, names);
    displaybutton(li, focus);
    return names.empty() ? 0 : 1;
}

int DialogManager::FileDlgProc(int message, unsigned id) {
    if (message == 1) {
        if (g.dlgfilelistid != 0) (void)DlgDirListX(g.szFilePath, g.szFileSpec, g.dlgfilelistid, g.dlgfilepathid, g.wFileAttr);
        if (g.szFilePath.empty()) g.szFilePath = current_dir_form(rt);
        SetDlgItemTextx(g.dlgfilepathid, g.szFilePath);
        for (int i = 0; i < count(); ++i) {
            int16_t kind = g.mydialogs[i].mydlgtype;
            if ((kind == dlgkind::option || kind == dlgkind::check) && g.mydialogs[i].mydlgstatus > 0) set_mark(i, true);
        }
        return 1;
    }
    if (id != 0 && id == g.dlgokid) return ok_check();
    // Every control of the dialog is looked at: a label given identifier 0 does not end the
    // search, so the controls after it still answer.
    for (int i = 0; i < count(); ++i) {
        mydialogtype& d = g.mydialogs[i];
        if (d.mydlgid != id) continue;
        if (d.mydlgtype == dlgkind::option) {
            for (int j = 0; j < count(); ++j) {
                mydialogtype& o = g.mydialogs[j];
                if (o.mydlgid >= d.mydlgbottomid && o.mydlgid <= d.mydlgtopid) {
                    if (o.mydlgtype == dlgkind::option || o.mydlgtype == dlgkind::check) set_mark(j, false);
                    o.mydlgstatus = 0;
                }
            }
            set_mark(i, true);
            d.mydlgstatus = 1;
        } else if (d.mydlgtype == dlgkind::check) {
            bool on = d.mydlgstatus == 0;
            set_mark(i, on);
            d.mydlgstatus = on ? 1 : 0;
        } else {
            d.mydlgstatus = 1;
        }
    }
    return 0;
}

int DialogManager::ok_check() {
    auto accept = [&] {
        for (int i = 0; i < count(); ++i)
            if (g.mydialogs[i].mydlgid == g.dlgokid) g.mydialogs[i].mydlgstatus = 1;
        return 0;
    };
    if (g.dlgfilenameid == 0 || last_with_id(g.dlgfilenameid) < 0) return accept();
    (void)GetDlgItemTextx(g.dlgfilenameid, g.szFileName, 80);
    std::string& name = g.szFileName;
    if (!name.empty() && is_separator(name.back())) name += g.szFileSpec;
    std::size_t sep = name.find_last_of("\\:");
    if (name.find_first_of("*?") != std::string::npos) {
        std::string dir = sep == std::string::npos ? std::string() : name.substr(0, sep + 1);
        g.szFileSpec = sep == std::string::npos ? name : name.substr(sep + 1);
        if (!dir.empty() && dir.back() == '\\') dir.pop_back();
        g.szFilePath = dir;
        if (DlgDirListX(g.szFilePath, g.szFileSpec, g.dlgfilelistid, g.dlgfilepathid, g.wFileAttr)) {
            SetDlgItemTextx(g.dlgfilepathid, g.szFilePath);
            g.szFileName = g.szFileSpec;
            SetDlgItemTextx(g.dlgfilenameid, g.szFileSpec);
            (void)DlgDirListX(g.szFilePath, g.szFileSpec, g.dlgfilelistid, g.dlgfilepathid, g.wFileAttr);
        } else {
            SetDlgItemTextx(g.dlgfilenameid, g.szFileSpec);
        }
        return 1;
    }
    std::string test = name;
    if (sep != std::string::npos) {
        // A drive's colon stays with the directory part ("C:" names that drive's directory).
        std::string dir = name.substr(0, name[sep] == ':' ? sep + 1 : sep);
        if (!dir.empty() && dir.back() == '\\' && dir.size() > 1) dir.pop_back();
        if (sep != 0) g.szFileName = name.substr(sep + 1);
        std::string joined = dir.empty() || is_separator(dir.back()) ? dir : dir + "\\";
        if (find_files(rt, joined + "*.*", g.wFileAttr).empty()) return 1;
        g.szFilePath = dir;
        SetDlgItemTextx(g.dlgfilepathid, dir);
        test = joined + g.szFileName;
    }
    if (g.dlgrwflag) return accept();
    bool found = !g.szFileName.empty() && !find_files(rt, test, g.wFileAttr).empty();
    SetDlgItemTextx(g.dlgfilenameid, g.szFileName);
    if (found) return accept();
    (void)DlgDirListX(g.szFilePath, g.szFileName, g.dlgfilelistid, g.dlgfilepathid, g.wFileAttr);
    return 1;
}

}  // namespace dos_gui
