// Ids of dialog 1000 and of the executable's resources.
#pragma once

enum {
  kDialogId = 1000,
  kResourceType = 123,
  kReadMeId = 10,

  kInstallButton = 1,
  kCancelButton = 2,
  kUninstallButton = 1005,
  kInstallDirField = 300,
  kDocsDirField = 301,
  kSampleDirField = 302,
  kRow4Field = 303,
  kRow1Check = 200,
  kDocsCheck = 201,
  kSampleCheck = 202,
  kRow4Check = 203,
  kRow1Label = 400,
  kDocsLabel = 401,
  kSampleLabel = 402,
  kRow4Label = 403,
  kReadMe = 1001,
  kHelpList = 1002,
  kSourceText = 1003,
  kStatusLine = 1004,
  kUpdateConfigCheck = 1006,
  kDesktopFolderCheck = 1007,
};
