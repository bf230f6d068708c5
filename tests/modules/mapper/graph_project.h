// The synthetic project of the graph-module tests: a bar of 12 solids (two cells of six), Young's modulus of
// solid e = e kgf/mm2, three stored steps of results, read by read_after_geom; a model summary "summary".
#pragma once

#include "modules/inout/readers_fixture.h"
#include "project_fixture/result_files.h"

class GraphProject : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        kz_fixture::Options o;
        o.model_cells = 2;
        base = write(o);
        for (int e = 0; e < 12; ++e) p.prop.so[0][e] = static_cast<float>(e);
        kz_fixture::Counter c;
        ASSERT_TRUE(kz_fixture::write_prop(base + ".prop", p.prop, c));
        results = kz_fixture::make_results(p.geom, {});
        shape(results);
        ASSERT_TRUE(kz_fixture::write_results(base, results));
        add("read_after_geom", "model_reader", "filename => <-.file;");
        load("KmodelSum summary;");
        open(base);
    }
    // Changes the results before they are written.
    virtual void shape(kz_fixture::Results&) {}

    std::string base;
    kz_fixture::Results results;
};
