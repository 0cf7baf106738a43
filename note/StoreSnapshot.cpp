/*
 * Merges the snapshot into the settings file on disk, so that entries it does not cover stay,
 * among them the palette's when hasPalette is false. The settings, with their note count, are
 * written after the texts.
 */
#include "note/StoreSnapshot.h"

#include "note/StoreFile.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

bool StoreSnapshot::Write() const
{
    const wxString settingsPath = wxFileName(folder, "settings.txt").GetFullPath();
    std::unique_ptr<wxFileConfig> config = StoreModel::OpenSettings(settingsPath);
    if (hasPalette)
        StoreModel::WritePalette(*config, palette);
    StoreModel::WriteNotes(*config, notes);
    for (size_t i = 0; i < texts.size(); ++i)
        StoreFile::Write(
            wxFileName(folder, StoreModel::TextFileName(static_cast<int>(i))).GetFullPath(),
            *texts[i]);
    return StoreModel::SaveSettings(*config, settingsPath);
}
