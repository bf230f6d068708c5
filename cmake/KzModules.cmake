# studio's modules: their sources, their V types and the code the build makes from them.
#
# A module lives in its own folder under one of the families (KZ_MODULE_DIRS): its sources and its V type
# <name>.v. Two sources are generated from the folders at configure time, so that adding a module edits no
# shared file:
#   module_vtypes.cpp        module_v_types(): the text of every .v file (modules/module_types.h)
#   module_registration.cpp  module_functions(): every update, delete and structure function that a module
#                            type names, declared and entered with the folder of its type, and the inst, free
#                            and upd stubs of the module classes (a class whose upd no module source defines
#                            gets a stand-in upd here). A function that a type names and no source defines
#                            fails the link with its name.

set(KZ_MODULE_DIRS inout manipul filter mapper menus 00_gpu)

# Every module source and every module V type of the families, each list sorted.
function(kz_module_files src_out v_out)
  set(_src)
  set(_v)
  foreach(d ${KZ_MODULE_DIRS})
    file(GLOB_RECURSE _s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/modules/${d}/*.cpp)
    list(APPEND _src ${_s})
    file(GLOB_RECURSE _t CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/modules/${d}/*.v)
    list(APPEND _v ${_t})
  endforeach()
  list(SORT _src)
  list(SORT _v)
  set(${src_out} ${_src} PARENT_SCOPE)
  set(${v_out} ${_v} PARENT_SCOPE)
endfunction()

# module_v_types(): the V text of every file, ordered by file name.
function(kz_generate_module_vtypes out)
  set(_gen "// Generated from the modules' V type files; do not edit.\n#include \"module_types.h\"\n\n#include <iterator>\n\n")
  string(APPEND _gen "namespace kz::studio {\nnamespace {\nconst ModuleVType kTypes[] = {\n")
  foreach(f ${ARGN})
    file(READ ${f} _text)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${f})
    string(APPEND _gen "    {\"${_rel}\", R\"kzv(${_text})kzv\"},\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${f})
  endforeach()
  string(APPEND _gen "    {nullptr, nullptr}};\n}  // namespace\n\n")
  string(APPEND _gen "std::span<const ModuleVType> module_v_types() { return {kTypes, std::size(kTypes) - 1}; }\n\n}  // namespace kz::studio\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${_gen}" @ONLY)
endfunction()

# The functions a V text's module types name, as a list of <form>:<name>. The attribute list of a module
# type follows its name (and base): module <name>[ : <base>]<update=f, delete=g, struct=d> { ... }.
function(kz_vtext_functions out text)
  string(REGEX REPLACE "//[^\n]*" "" _text "${text}")
  string(REGEX MATCHALL "(^|[^A-Za-z0-9_])module[ \t\r\n]+[A-Za-z0-9_]+[^<{};]*<[^<>{};]*>" _heads "${_text}")
  set(_out)
  foreach(h ${_heads})
    string(REGEX MATCH "<[^<>]*>$" _attrs "${h}")
    string(REGEX MATCH "struct[ \t]*=" _struct "${_attrs}")
    string(REGEX MATCHALL "(update|delete|struct)[ \t]*=[ \t]*[A-Za-z0-9_]+" _named "${_attrs}")
    foreach(a ${_named})
      string(REGEX REPLACE "[ \t]*=.*" "" _k "${a}")
      string(REGEX REPLACE ".*=[ \t]*" "" _n "${a}")
      if(_k STREQUAL "struct")
        set(_form StructDesc)
      elseif(_struct AND _k STREQUAL "update")
        set(_form StructUpdate)
      elseif(_struct)
        set(_form StructDelete)
      elseif(_k STREQUAL "update")
        set(_form Update)
      else()
        set(_form Delete)
      endif()
      list(APPEND _out "${_form}:${_n}")
    endforeach()
  endforeach()
  set(${out} ${_out} PARENT_SCOPE)
endfunction()

# module_functions(): see the head of this file. VFILES and SOURCES follow the keywords; the module classes are
# the KZ_MODULE_BINDING lines of types/bindings/.
function(kz_generate_module_registration out)
  cmake_parse_arguments(PARSE_ARGV 1 _a "" "" "VFILES;SOURCES")
  set(_decls "")
  set(_rows "")
  set(_names)
  foreach(f ${_a_VFILES})
    file(READ ${f} _text)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${f})
    get_filename_component(_dir ${_rel} DIRECTORY)
    kz_vtext_functions(_funcs "${_text}")
    foreach(e ${_funcs})
      string(REGEX REPLACE ":.*" "" _form "${e}")
      string(REGEX REPLACE ".*:" "" _n "${e}")
      if(DEFINED _form_${_n})
        if(NOT _form_${_n} STREQUAL _form)
          message(FATAL_ERROR "${_rel}: ${_n} is named as ${_form} here and as ${_form_${_n}} in ${_dir_${_n}}")
        endif()
        continue()  # another type naming the same function: the first folder holds it
      endif()
      set(_form_${_n} ${_form})
      set(_dir_${_n} ${_dir})
      list(APPEND _names ${_n})
      if(_form STREQUAL "StructDesc")
        string(APPEND _decls "const OMcstruct_desc* ${_n}();\n")
      elseif(_form MATCHES "^Struct")
        string(APPEND _decls "int ${_n}(void* cstruct, int event_word);\n")
      else()
        string(APPEND _decls "int ${_n}(OMobj_id obj, unsigned event_mask, int seq_num);\n")
      endif()
      string(APPEND _rows "    {\"${_n}\", ModuleFuncForm::${_form}, fn(&${_n}), \"${_dir}\", true},\n")
    endforeach()
  endforeach()

  # The module classes, and which of them a module source gives its upd.
  file(GLOB _headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/types/bindings/*.h)
  set(_classes)
  foreach(h ${_headers})
    file(STRINGS ${h} _lines REGEX "^KZ_MODULE_BINDING\\([A-Za-z0-9_]+")
    foreach(l ${_lines})
      string(REGEX REPLACE "^KZ_MODULE_BINDING\\(([A-Za-z0-9_]+).*" "\\1" _c "${l}")
      list(APPEND _classes ${_c})
    endforeach()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${h})
  endforeach()
  # Every module source is read again when it changes, so that an upd written into a source replaces the
  # class's stand-in at the next build (the generated file changes only then).
  foreach(s ${_a_SOURCES})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${s})
    file(STRINGS ${s} _lines REGEX "int[ \t]+[A-Za-z0-9_]+::upd[ \t]*\\(")
    if(NOT _lines)
      continue()
    endif()
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${s})
    get_filename_component(_dir ${_rel} DIRECTORY)
    foreach(l ${_lines})
      string(REGEX REPLACE ".*int[ \t]+([A-Za-z0-9_]+)::upd.*" "\\1" _c "${l}")
      set(_upd_dir_${_c} ${_dir})
    endforeach()
  endforeach()
  set(_standin_upds "")
  set(_class_stubs "")
  foreach(c ${_classes})
    string(APPEND _class_stubs "KZ_MODULE_CLASS_STUBS(${c})\n")
    string(APPEND _rows "    {\"${c}__upd__stub\", ModuleFuncForm::ClassUpd, fn(&${c}__upd__stub), ")
    if(DEFINED _upd_dir_${c})
      string(APPEND _rows "\"${_upd_dir_${c}}\", true},\n")
    else()
      string(APPEND _rows "\"\", false},\n")
      string(APPEND _standin_upds
             "int ${c}::upd(unsigned, int) { return kz::studio::report_not_available(\"${c}\"); }\n")
    endif()
  endforeach()

  set(_gen "// Generated from the modules' V types and sources; do not edit.\n")
  string(APPEND _gen "#include \"module_types.h\"\n\n#include <iterator>\n\n"
                     "#include \"bindings/modules.h\"\n#include \"bindings/not_available.h\"\n"
                     "#include \"bindings/stubs.h\"\n#include \"om.h\"\n\n")
  string(APPEND _gen "// The functions the module types name, each defined in its module's source.\n${_decls}\n")
  string(APPEND _gen "// upd of the module classes that no module source defines yet: \"not available\".\n${_standin_upds}\n")
  string(APPEND _gen "#define KZ_MODULE_CLASS_STUBS(C) \\\n"
                     "    OMXobj* C##__inst(OMobj_id obj) { return kz::studio::binding_inst<C>(obj); } \\\n"
                     "    void C##__free(OMXobj* obj) { kz::studio::binding_free<C>(obj); } \\\n"
                     "    int C##__upd__stub(OMXobj* obj, unsigned event_mask, int seq_num) { \\\n"
                     "        return kz::studio::binding_upd<C>(obj, event_mask, seq_num); \\\n"
                     "    }\n${_class_stubs}\n")
  string(APPEND _gen "namespace kz::studio {\nnamespace {\n\n")
  string(APPEND _gen "template <class F>\nvoid* fn(F* f) {\n    return reinterpret_cast<void*>(f);\n}\n\n")
  string(APPEND _gen "const ModuleFunc kFunctions[] = {\n${_rows}"
                     "    {nullptr, ModuleFuncForm::None, nullptr, nullptr, false}};\n\n}  // namespace\n\n")
  string(APPEND _gen "std::span<const ModuleFunc> module_functions() {\n"
                     "    return {kFunctions, std::size(kFunctions) - 1};\n}\n\n}  // namespace kz::studio\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${_gen}" @ONLY)
endfunction()

# example_network(name): the text of each V network file given (relative to the source folder), built into
# studio so that it opens a project's system file the same way wherever it is installed.
function(kz_generate_example_networks out)
  set(_gen "// Generated from the example networks; do not edit.\n#include \"studio.h\"\n\n")
  string(APPEND _gen "namespace kz::studio {\n\nstd::string example_network(const std::string& name) {\n")
  foreach(rel ${ARGN})
    file(READ ${CMAKE_SOURCE_DIR}/${rel} _text)
    string(APPEND _gen "    if (name == \"${rel}\") return R\"kzv(${_text})kzv\";\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${rel})
  endforeach()
  string(APPEND _gen "    return {};\n}\n\n}  // namespace kz::studio\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${_gen}" @ONLY)
endfunction()
