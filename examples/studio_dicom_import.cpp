// From a DICOM series to the project's CT volume, without a display: studio starts on the object manager, its
// DICOM import module read_dicom is given one file of the series, the ordered slices are chosen whole and
// accepted (which writes the DICOM list file), the DICOM interface program builds the working project's files
// from the list, and the CT volume file is read back.
//
// Usage: studio_dicom_import DICOM_FILE WORK_FOLDER DICOM_INTERFACE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cmdline/installation_env.h"
#include "forms/KZforms.h"
#include "forms/KZforms_ctm.h"
#include "clock/clock.h"
#include "ev.h"
#include "om.h"
#include "process/process.h"
#include "studio.h"
#include "studio_values.h"
#include "vparse.h"
#include "driver_help.h"

namespace {

using kz_example::at;
using kz_example::get_int;
using kz_example::get_str;

int fail(const char* what) {
    std::fprintf(stderr, "studio_dicom_import: %s\n", what);
    return 1;
}

int import(const std::string& file, const std::string& work, const std::string& program);

}  // namespace

namespace {

const kz::pf::ProgramHelp kHelp = kz_example::driver_help(
    "studio_dicom_import", "studio_dicom_import DICOM_FILE WORK_FOLDER DICOM_INTERFACE",
    R"(From a DICOM series to the project's CT volume without a display: read_dicom orders the series of DICOM_FILE,
the DICOM interface program DICOM_INTERFACE builds the working project in WORK_FOLDER, and the CT volume file is
read back.

Exit codes: 0 done, 1 a step failed, 2 wrong arguments.
)",
    R"(DICOM シリーズからプロジェクトの CT ボリュームまでを表示なしで行います: read_dicom が DICOM_FILE のシリーズを
並べ、DICOM インターフェースプログラム DICOM_INTERFACE が WORK_FOLDER に作業プロジェクトを作り、CT ボリューム
ファイルを読み戻します。

終了コード: 0 完了、1 手順が失敗、2 引数の誤り。
)");

}  // namespace

int main(int argc, char** argv) {
    // the installation's kit environment (its language above all); what the environment sets already stays
    kz::pf::use_installation_env();
    kz_example::Args line;
    if (const int rc = kz_example::read_args(argc, argv, kHelp, {{nullptr, 3, 3}}, line); rc >= 0) return rc;
    char* start_argv[] = {argv[0], nullptr};
    if (!kz::studio::start(1, start_argv)) return fail("studio did not start");
    // the program runs in the work folder: no path it is given may depend on ours
    const int rc = import(std::filesystem::absolute(line[0]).string(), std::filesystem::absolute(line[1]).string(),
                          std::filesystem::absolute(line[2]).string());
    PCdelete_argv();
    return rc;
}

namespace {

int import(const std::string& file, const std::string& work, const std::string& program) {

    // the import panel: name the file, choose every ordered slice, accept
    if (kz::kit::load_v_text("read_dicom dicom_reader;", "studio_dicom_import") != 1) return fail("no read_dicom");
    const std::string list = work + "/scanlink.lst";
    OMset_str_val(at("dicom_reader.dicom_list"), list.c_str());
    OMset_str_val(at("dicom_reader.filename"), file.c_str());
    kz::kit::run_until_idle();
    const int slices = get_int("dicom_reader.info.stock_extract");
    std::printf("read_dicom: %d series in the folder, %d slices ordered\n", get_int("dicom_reader.info.stock_series"),
                slices);
    if (slices < 1) return fail("no ordered slices");
    OMset_int_val(at("dicom_reader.info.range_on"), 1);
    OMset_int_val(at("dicom_reader.info.range1"), 0);
    OMset_int_val(at("dicom_reader.info.range2"), slices - 1);
    OMset_int_val(at("dicom_reader.accept"), 1);
    kz::kit::run_until_idle();
    if (get_str("dicom_reader.dicom_name") != file) return fail("the list file was not written");
    std::printf("read_dicom: list file %s\n", list.c_str());

    // the DICOM interface, as the project control starts it: list, working base path, information folder,
    // filter flags, list path in the work folder; current folder the work folder
    const std::string base = work + "/vx_tmp";
    kz::pf::Process p;
    std::string err;
    if (!p.start({program, list, base, work + "/vx_info", "F256", list}, work, true, &err)) return fail(err.c_str());
    kz::pf::Clock& clock = kz::pf::system_clock();
    kz::pf::LineCarry carry;
    std::string last;
    int progress = 0;
    char buf[1000];
    for (;;) {
        const long n = p.read_some(buf, sizeof buf);
        const bool running = n > 0 || p.running();
        const std::string lines = carry.take(std::string_view(buf, n > 0 ? static_cast<size_t>(n) : 0), !running);
        for (size_t pos = 0; pos < lines.size();) {
            size_t end = lines.find('\n', pos);
            if (end == std::string::npos) end = lines.size();
            last = lines.substr(pos, end - pos);
            // the interface's progress tags are counted; any other line is its own
            if (last.rfind("##$$ExIf proc ", 0) == 0)
                ++progress;
            else if (!last.empty() && last.rfind("##$$ExIf ", 0) != 0)
                std::printf("DICOM interface: %s\n", last.c_str());
            pos = end + 1;
        }
        if (!running) break;
        if (n <= 0) clock.sleep_ms(20);
    }
    if (!p.succeeded() || last != "##$$ExIf end 0") return fail("the DICOM interface failed");
    std::printf("DICOM interface: ended with code 0 after %d progress reports\n", progress);

    PRJform_ctm ctm{};
    if (KZforms_read_ctm((base + ".ctm").c_str(), &ctm) != 1) return fail("the CT volume file cannot be read");
    std::printf("CT volume %s.ctm: %d x %d x %d voxels of %.3f x %.3f mm, slices at %.2f .. %.2f mm, CT %d .. %d\n",
                base.c_str(), ctm.dims[0], ctm.dims[1], ctm.dims[2], ctm.dij[0], ctm.dij[1], ctm.dk[0],
                ctm.dk[ctm.dims[2] - 1], ctm.mmxval[0], ctm.mmxval[1]);
    KZforms_free_ctm(&ctm);
    return 0;
}

}  // namespace
