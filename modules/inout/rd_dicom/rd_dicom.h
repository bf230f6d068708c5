// Module read_dicom: the DICOM import panel. The analyst names one file of a folder; the module lists the
// folder's series, shows the named file's information with a preview, orders the current series' slices along
// the patient axis and, on acceptance, writes the DICOM list file that the outside DICOM interface turns into
// the project's CT volume.
//
// Every step returns 1 on success and -1 after a reported failure (" read_dicom : Error!! <what>"); the steps
// that say so also return 0 ("nothing to show", "out of range").
#pragma once

#include "om.h"

// Magic line of the DICOM list file.
#define KZ_DICOM_LIST_MAGIC "# VXdicom-list_V60"

int KZread_dicom_update(OMobj_id obj, unsigned event_mask, int seq_num);

// Resets the panel for a named file (activate 1) or for none (0).
int KZfunc_read_dicom_init(int activate, const char* filename, OMobj_id info, OMobj_id out);
// Clears the lists and the preview, keeping the named file.
int KZfunc_read_dicom_init2(OMobj_id info, OMobj_id out);
// Scans the named file's folder and fills the series list.
int KZfunc_read_dicom_directory(const char* filename, OMobj_id info);
// Shows one file: 1 shown, 0 nothing to show or not readable as DICOM.
int KZfunc_read_dicom_fileinfo(const char* filename, OMobj_id info, OMobj_id out);
// Makes the series of a picked row current: 0 (nothing done) for a row out of range, else 1 with path (512
// bytes) set to the series' first file.
int KZfunc_read_dicom_change(int row, OMobj_id info, char* path);
// The file of one ordered slice: 0 for an index out of range, else 1 with path (512 bytes) set.
int KZfunc_read_dicom_fileno(int index, OMobj_id info, char* path);
// Orders the current series' slices.
int KZfunc_read_dicom_filesort(OMobj_id info);
// Writes the DICOM list file of the chosen range.
int KZfunc_read_dicom_write(OMobj_id info, const char* list_path);
