#pragma once
// The agent's run: lock, pruning, folder walk with retries, and the termination signal.
#include <string>

#include "uploadagent/FileUpload.h"

extern const char* const kLockName;
extern const char* const kBuiltInEndpoint;

// SIGTERM: asks the file in progress to stop retrying; does not end the process.
void OnTerminateSignal(int);
void InstallTerminateHandler();

int UploadLogFolder(const std::string& endpoint, const std::string& folder);
int UploadFileWithRetry(StopFlag& stop, const std::string& endpoint, const std::string& path, int count,
                        int pauseMs);

// The whole run; returns the exit status (0 all done, 1 anything else).
int RunAgent(int argc, const char* const* argv);
