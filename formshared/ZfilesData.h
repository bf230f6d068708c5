// Per-project records of one batch item (settings, model, properties, loads, conditions) that
// feed the binary analysis input, and the material rows the parameter dialog edits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PRJform_set;
struct PRJform_geom;
struct PRJform_prop;
struct PRJform_forc;
struct PRJform_cond;

class CZfilesData {
public:
    CZfilesData() = default;
    ~CZfilesData() { FreeData(); }
    CZfilesData(const CZfilesData&) = delete;
    CZfilesData& operator=(const CZfilesData&) = delete;

    // 1 read, -1 failed. After a failure the settings keep what was read from ".set" and the
    // other four records are empty, and UnreadFile() names the project file that could not be read.
    int ReadData(const char* path);
    // The file of the project that the last failed ReadData could not read (the properties file
    // when each reads but they do not fit the model); empty after a good read.
    const std::string& UnreadFile() const { return unread_file; }
    void FreeData();
    int AllocateData();
    // 1 written, -1 failed.
    int WriteInputData(const char* out_path, const char* project_path, int inner_loops);
    bool IsReadData() const { return readflag; }
    // True when the settings record holds a settings file that was read.
    bool HasSettings() const;

    PRJform_set* GetSetdat() { return setdat; }
    PRJform_geom* GetGeomdat() { return geomdat; }
    PRJform_prop* GetPropdat() { return propdat; }
    PRJform_forc* GetForcdat() { return forcdat; }
    PRJform_cond* GetConddat() { return conddat; }

private:
    bool readflag = false;
    std::string unread_file;
    PRJform_set* setdat = nullptr;
    PRJform_geom* geomdat = nullptr;
    PRJform_prop* propdat = nullptr;
    PRJform_forc* forcdat = nullptr;
    PRJform_cond* conddat = nullptr;
};

struct MaterialProperty {
    int32_t kind = 0;       // 0 bone material, 1 other material
    int32_t matno = 0;      // 0 to 4
    int32_t yieldfunc = 0;  // 0 Auto, 1 Von-Mises, 2 Drucker-Prager
    float brstrain = 0;
    float com_rel = 0;
    float ten_rel = 0;
    int32_t solid_start = 0;
    int32_t solid_end = 0;
    int32_t shell_start = 0;
    int32_t shell_end = 0;
};

class ParamData {
public:
    void AddMaterialProperty(MaterialProperty* row) { rows_.emplace_back(row); }
    MaterialProperty* GetMaterialProperty(int index) const {
        return index >= 0 && index < GetMaterialCount() ? rows_[static_cast<size_t>(index)].get() : nullptr;
    }
    int GetMaterialCount() const { return static_cast<int>(rows_.size()); }
    void ClearData() { rows_.clear(); }

private:
    std::vector<std::unique_ptr<MaterialProperty>> rows_;
};
