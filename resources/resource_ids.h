/* The numbers and names of the saver's resources, for the resource scripts and the code alike:
   the resource compiler runs the C preprocessor on the scripts, so plain macros serve both. */
#ifndef VORLANE_RESOURCE_IDS_H
#define VORLANE_RESOURCE_IDS_H

/* The description the system's settings list the saver under. */
#define IDS_DESCRIPTION 1
#define IDI_SAVER 1
/* The configuration dialog's template and its one setting's check box. */
#define IDD_CONFIG_DIALOG 104
#define IDC_USE_MIRRORS 1001
/* The card atlas: the colour picture and its mask, found by name. */
#define IDR_ATLAS_PICTURE JPEG_CEREAL_RGB
#define IDR_ATLAS_MASK JPEG_CEREAL_MASK

/* A resource name as the code passes it: RESOURCE_NAME(IDR_ATLAS_PICTURE) is
   "JPEG_CEREAL_RGB". */
#define RESOURCE_NAME_TEXT(name) #name
#define RESOURCE_NAME(name) RESOURCE_NAME_TEXT(name)

#endif
