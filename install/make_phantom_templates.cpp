// Renders the phantom templates of the two known phantom models into a folder, run by the build:
//   make_phantom_templates <folder>
// "QRM-BDC.x" and "B-MAS200.x", grey images (PNG content; the locator reads them by content) drawn from the
// locator's own model table, which the installation puts in icon/phn/ of its root.
#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "futil/KZbinio.h"
#include "manipul/phn_ctl/KZlocate_phantom.h"

int main(int argc, char** argv) {
    if (argc != 2 || !*argv[1]) {
        std::fprintf(stderr, "usage: make_phantom_templates <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    for (int type : {1, 2}) {
        const std::string path = kz::phan::template_path(type, dir);
        std::vector<unsigned char> png;
        const cv::Mat t = kz::phan::render_template(type);
        if (t.empty() || !cv::imencode(".png", t, png) || !kz::write_file_atomic(path, png.data(), png.size())) {
            std::fprintf(stderr, "make_phantom_templates: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
