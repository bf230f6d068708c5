#include "ZfilesData.h"

#include <cstring>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"
#include "futil/KZfutil.h"

namespace {
template <class T>
T* zeroed() {
    T* p = new T;
    std::memset(static_cast<void*>(p), 0, sizeof(T));
    return p;
}
template <class T>
void rezero(T* p) {
    std::memset(static_cast<void*>(p), 0, sizeof(T));
}

// Reads one record of the project into a scratch copy and releases it: whether that file reads
// (a reader that fails has released what it took itself).
template <class T, class Read, class Free>
bool reads(const std::string& file, Read read, Free release) {
    std::unique_ptr<T> rec(zeroed<T>());
    const bool ok = read(file.c_str(), rec.get()) == 1;
    if (ok) release(rec.get());
    return ok;
}

// The first of the files the analysis input needs that does not read, in the order they are read.
std::string first_unreadable(const char* path) {
    std::string name[5];
    const char* ext[5] = {".set", ".geom", ".prop", ".forc", ".cond"};
    for (int i = 0; i < 5; ++i)
        if (!kz::filname(path ? path : "", ext[i], name[i])) return path ? path : "";
    if (!reads<PRJform_set>(name[0], KZforms_read_set, [](PRJform_set*) {})) return name[0];
    if (!reads<PRJform_geom>(name[1], [](const char* f, PRJform_geom* g) { return KZforms_read_geom(f, 2, g); },
                             KZforms_free_geom))
        return name[1];
    if (!reads<PRJform_prop>(name[2], KZforms_read_prop, KZforms_free_prop)) return name[2];
    if (!reads<PRJform_forc>(name[3], KZforms_read_forc, KZforms_free_forc)) return name[3];
    if (!reads<PRJform_cond>(name[4], KZforms_read_cond, KZforms_free_cond)) return name[4];
    return name[2];  // each reads: the properties do not fit the model
}
}  // namespace

int CZfilesData::AllocateData() {
    if (!setdat) setdat = zeroed<PRJform_set>();
    if (!geomdat) geomdat = zeroed<PRJform_geom>();
    if (!propdat) propdat = zeroed<PRJform_prop>();
    if (!forcdat) forcdat = zeroed<PRJform_forc>();
    if (!conddat) conddat = zeroed<PRJform_cond>();
    return 1;
}

int CZfilesData::ReadData(const char* path) {
    FreeData();
    AllocateData();
    unread_file.clear();
    if (KZforms_read_exbinproj(path, setdat, geomdat, propdat, forcdat, conddat) == 1) {
        readflag = true;
        return 1;
    }
    // the reader released the arrays it had handed out but leaves counts behind: clear them,
    // so that nothing is released twice later
    rezero(geomdat);
    rezero(propdat);
    rezero(forcdat);
    rezero(conddat);
    readflag = false;
    unread_file = first_unreadable(path);
    return -1;
}

void CZfilesData::FreeData() {
    delete setdat;
    if (geomdat) KZforms_free_geom(geomdat);
    delete geomdat;
    if (propdat) KZforms_free_prop(propdat);
    delete propdat;
    if (forcdat) KZforms_free_forc(forcdat);
    delete forcdat;
    if (conddat) KZforms_free_cond(conddat);
    delete conddat;
    setdat = nullptr;
    geomdat = nullptr;
    propdat = nullptr;
    forcdat = nullptr;
    conddat = nullptr;
    readflag = false;
}

int CZfilesData::WriteInputData(const char* out_path, const char* project_path, int inner_loops) {
    if (!setdat) return -1;
    return KZforms_write_exbinproj(out_path, project_path, setdat, geomdat, propdat, forcdat, conddat, inner_loops);
}

bool CZfilesData::HasSettings() const { return setdat && std::strncmp(setdat->magic, "SET130", 6) == 0; }
