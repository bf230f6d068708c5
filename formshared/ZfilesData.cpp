#include "ZfilesData.h"

#include <cstring>

#include "forms/KZforms_cond.h"
#include "forms/KZforms_exbin.h"
#include "forms/KZforms_forc.h"
#include "forms/KZforms_geom.h"
#include "forms/KZforms_prop.h"
#include "forms/KZforms_set.h"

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
