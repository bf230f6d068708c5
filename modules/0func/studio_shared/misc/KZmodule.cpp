#include "KZmodule.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "err.h"
#include "misc/KZmisc.h"

void KZmodule_error(const char* module, const char* text) {
    ERRverror("", 96, " %s : Error!! %s", module ? module : "", text ? text : "");
}

void KZmodule_error_get(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! get parameter(%s)", module ? module : "", name ? name : "");
}

void KZmodule_error_set(const char* module, const char* name) {
    ERRverror("", 96, " %s : Error!! set parameter(%s)", module ? module : "", name ? name : "");
}

int KZmodule_triggered(OMobj_id member, int seq, int value) {
    return value != 0 && OMchanged(member, seq) ? 1 : 0;
}

bool KZmodule_params::get(const std::string& name, int& v) const {
    if (OMget_name_int_val(obj_, OMstr_to_name(name.c_str()), &v) == OM_STAT_SUCCESS) return true;
    fail_get(name);
    return false;
}

bool KZmodule_params::get(const std::string& name, double& v) const {
    if (OMget_name_real_val(obj_, OMstr_to_name(name.c_str()), &v) == OM_STAT_SUCCESS) return true;
    fail_get(name);
    return false;
}

bool KZmodule_params::get(const std::string& name, std::string& v) const {
    char* text = nullptr;
    const bool ok = OMget_name_str_val(obj_, OMstr_to_name(name.c_str()), &text, 0) == OM_STAT_SUCCESS && text;
    if (ok) v = text;
    std::free(text);
    if (!ok) fail_get(name);
    return ok;
}

bool KZmodule_params::set(const std::string& name, int v) const {
    if (OMset_name_int_val(obj_, OMstr_to_name(name.c_str()), v) == OM_STAT_SUCCESS) return true;
    fail_set(name);
    return false;
}

bool KZmodule_params::set(const std::string& name, double v) const {
    if (OMset_name_real_val(obj_, OMstr_to_name(name.c_str()), v) == OM_STAT_SUCCESS) return true;
    fail_set(name);
    return false;
}

bool KZmodule_params::set(const std::string& name, const std::string& v) const {
    if (OMset_name_str_val(obj_, OMstr_to_name(name.c_str()), v.c_str()) == OM_STAT_SUCCESS) return true;
    fail_set(name);
    return false;
}

bool KZmodule_params::changed(const std::string& name, int seq) const {
    OMobj_id o = OMfind_subobj(obj_, OMstr_to_name(name.c_str()), OM_OBJ_RD);
    return !OMis_null_obj(o) && OMchanged(o, seq) == 1;
}

OMobj_id KZmodule_params::sub(const std::string& name) const {
    return OMfind_subobj(obj_, OMstr_to_name(name.c_str()), OM_OBJ_RW);
}

int KZmodule_params::fail(const std::string& text, int result) const {
    ERRverror(named_ ? module_ : "", 96, " %s : Error!! %s", module_, text.c_str());
    return result;
}

int KZmodule_params::fail_get(const std::string& name, int result) const {
    ERRverror(named_ ? module_ : "", 96, " %s : Error!! get parameter(%s)", module_, name.c_str());
    return result;
}

int KZmodule_params::fail_set(const std::string& name, int result) const {
    ERRverror(named_ ? module_ : "", 96, " %s : Error!! set parameter(%s)", module_, name.c_str());
    return result;
}

bool KZmodule_get_int(const char* module, OMobj_id parent, const char* name, int& value) {
    return KZmodule_params(parent, module).get(name, value);
}

bool KZmodule_get_real(const char* module, OMobj_id parent, const char* name, double& value) {
    return KZmodule_params(parent, module).get(name, value);
}

bool KZmodule_set_int(const char* module, OMobj_id parent, const char* name, int value) {
    return KZmodule_params(parent, module).set(name, value);
}

bool KZmodule_set_real(const char* module, OMobj_id parent, const char* name, double value) {
    return KZmodule_params(parent, module).set(name, value);
}

namespace {
OMobj_id own_marker(OMobj_id module) { return OMfind_subobj(module, OMstr_to_name("own_seq"), OM_OBJ_RW); }
}  // namespace

KZmodule_own_writes::~KZmodule_own_writes() {
    const OMobj_id own = own_marker(module_);
    if (!OMis_null_obj(own)) OMset_int_val(own, 1);
    OMpop_ctx(module_);
}

int KZmodule_own_writes::seen(OMobj_id module, int seq) {
    if (seq <= 0) return seq;
    const OMobj_id own = own_marker(module);
    return OMis_null_obj(own) ? seq : std::max(seq, OMget_obj_seq(own, 0));
}

std::string KZmodule_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(s.data(), s.size() + 1, fmt, ap);
    va_end(ap);
    return s;
}

bool KZmodule_get_name(OMobj_id parent, const char* name, size_t max_len, std::string& value) {
    char* s = nullptr;
    if (OMget_name_str_val(parent, OMstr_to_name(name), &s, 0) != OM_STAT_SUCCESS || !s) {
        std::free(s);
        return false;
    }
    value.assign(s, std::min(std::strlen(s), max_len));
    std::free(s);
    return true;
}

namespace {

struct FileKind {
    const char* ext;
    const char* en;
    const char* ja;
};
constexpr FileKind kFileKinds[] = {
    {".sys", "system", "システム"},
    {".set", "settings", "設定"},
    {".pai", "image information", "画像情報"},
    {".ctm", "CT", "CT"},
    {".roi", "ROI", "ROI"},
    {".phan", "phantom", "ファントム"},
    {".mesh", "surface mesh", "表面メッシュ"},
    {".geom", "model", "モデル"},
    {".prop", "property", "材料特性"},
    {".forc", "load", "荷重"},
    {".cond", "condition", "条件"},
    {".Bdsp", "displacement result", "変位結果"},
    {".Bstr", "stress result", "応力結果"},
};

}  // namespace

std::string KZmodule_file_trouble(const char* path) {
    const std::string file = path ? path : "";
    const char* en = "project";
    const char* ja = "プロジェクト";
    for (const FileKind& k : kFileKinds) {
        const size_t n = std::strlen(k.ext);
        if (file.size() > n && file.compare(file.size() - n, n, k.ext) == 0) {
            en = k.en;
            ja = k.ja;
        }
    }
    std::error_code ec;
    std::FILE* fp =
        !file.empty() && std::filesystem::is_regular_file(file, ec) ? std::fopen(file.c_str(), "rb") : nullptr;
    const bool opens = fp != nullptr;
    if (fp) std::fclose(fp);
    if (KZlang_check_lang()) return en + (" file " + file) + (opens ? " is damaged or cut short" : " cannot be opened");
    return ja + ("ファイル " + file) + (opens ? " が壊れているか途中で切れています" : " を開けません");
}

std::string KZmodule_file_fault(const char* reader, const char* path) {
    return std::string(reader ? reader : "") + ": " + KZmodule_file_trouble(path);
}
