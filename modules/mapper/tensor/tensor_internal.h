// What the parts of the tensor glyph module share: its name and failure report.
#pragma once

namespace kz::tensor {

constexpr const char* kModule = "tensor_glyph";

// Reports " tensor_glyph : Error!! <text>" and returns -1.
int fail(const char* text);

}  // namespace kz::tensor
