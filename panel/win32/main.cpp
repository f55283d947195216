// tavopanel.exe: the remote front panel of an Orbel measuring display
// device, as a native Windows program.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "LcdRecord.h"
#include "LcdView.h"
#include "PanelWindow.h"
#include "TavoLibrary.h"

namespace {

// --render-lcd RECORD IMAGE ...: draws each record file (the bytes of a
// device reply, at most 100 are taken) as the LCD view shows it, into a BMP
// file; the Qt panel has the same switch, so that the two can be compared.
int RenderRecords(int count, char **pairs)
{
    if (count == 0 || count % 2 != 0) {
        std::fprintf(stderr, "tavopanel: --render-lcd takes pairs of RECORD and IMAGE files\n");
        return 2;
    }
    for (int i = 0; i < count; i += 2) {
        std::array<char, tavopanel::kLcdBufferSize> record{};
        FILE *in = std::fopen(pairs[i], "rb");
        if (!in) {
            std::fprintf(stderr, "tavopanel: cannot read the record file %s; check the path\n",
                         pairs[i]);
            return 1;
        }
        const std::size_t n = std::fread(record.data(), 1, record.size(), in);
        std::fclose(in);
        (void)n;
        tavopanel::LcdView view;
        view.UpdateIndicators(record.data());
        view.SetDisplayText(tavopanel::RecordDisplayText(record.data()));
        if (!view.WriteBmp(pairs[i + 1])) {
            std::fprintf(stderr, "tavopanel: cannot write the image %s; check the folder exists\n",
                         pairs[i + 1]);
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string host;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tavopanel %s\n", TAVOPANEL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: tavopanel [--version] [--help] [ADDRESS]\n"
                        "The remote front panel of an Orbel device: choose or type the device's\n"
                        "address and press Start. With ADDRESS (a host name or IPv4 address) it\n"
                        "fills the address field and connects at once.\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--render-lcd") == 0)
            return RenderRecords(argc - i - 1, argv + i + 1);
        if (!host.empty() || argv[i][0] == '-') {
            std::fprintf(stderr, "tavopanel: unexpected argument %s (see tavopanel --help)\n",
                         argv[i]);
            return 2;
        }
        host = argv[i];
    }
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    tavopanel::TavoLibrary library;
    tavopanel::PanelWindow window(library);
    window.RunModal(host);
    return 0;
}
