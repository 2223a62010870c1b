// A desktop file from arbitrary bytes applied to the sections of the editor, the watches and the
// memory dump: each must take what it can in one pass over its lines, however large the counts
// it reads, and report a damaged count through the desktop once for each time it is read, never
// run on or read outside its lines.

#include "debugger/memory_dump.h"
#include "debugger/watches.h"
#include "editor/editor_desktop_section.h"
#include "editor/editor_settings.h"
#include "editor/editor_win_presenter.h"
#include "editor/i_external_text_editor.h"
#include "foundation/message_box.h"
#include "foundation/sectioned_text.h"
#include "project/program_options.h"
#include "shell/desktop_file.h"

#include "editor/fake_editor_disk.h"
#include "editor/recording_editor_view.h"
#include "support/scripted_responder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ds;
    const test::TScriptedResponder declining(ModalNo);
    const TLineIndex lines(std::string_view(reinterpret_cast<const char*>(data), size));

    test::TFakeEditorDisk disk;
    disk.Put("/P/a.c", "a\nb\n");
    disk.Put("/P/b.h", "");
    test::TRecordingEditorView view;
    TEditorSettings settings;
    test::TEditorTestContext context;
    TNoExternalTextEditor external;
    TEditorWinPresenter presenter{view, settings, context, disk, external};
    TEditorDesktopPlace place;
    place.screen = [] { return TScreenSize{1280, 800}; };
    place.formerProjectDir = [] { return std::string("/Old/"); };
    place.projectDir = [] { return std::string("/P/"); };
    place.homeDir = [] { return std::string("/P"); };
    TEditorDesktopSection editor(presenter, settings, place);
    TWatchState watchState;
    TWatchesDesktopSection watches(watchState, {}, {}, {});
    TDumpState dumpState;
    TDumpDesktopSection dump(dumpState, {});

    TProgramOptions options;
    TDesktopFile desktop(options);
    for (IDesktopSection* section :
         std::initializer_list<IDesktopSection*>{&editor, &watches, &dump}) {
        desktop.Register(section);
    }
    // A section named twice is read twice, as the file reads in order (the later values win):
    // each reading may report each of its lists once. The watches section holds two lists (the
    // watches and their history), the editor's and the dump's one each.
    std::size_t listReads = 0;
    int cursor = 0;
    for (int count = 0; count < 256; ++count) {
        const std::string name = NextSectionName(lines, cursor);
        if (name.empty() || name == "_end_") {
            break;
        }
        listReads += name == "Watches" ? 2 : name == "Editor" || name == "Dump" ? 1 : 0;
    }
    std::size_t messages = 0;
    desktop.onDamaged = [&](const std::string&, int line, const std::string&) {
        // One message per list read, naming a line of the text.
        if (line < 1 || static_cast<std::size_t>(line) > lines.size() || ++messages > listReads) {
            std::abort();
        }
    };
    (void)desktop.Apply(lines, {});
    if (watchState.History.size() > WatchHistoryLoadLimit) {
        std::abort();
    }
    return 0;
}
