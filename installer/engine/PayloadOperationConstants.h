#pragma once
// The action an install operation carries out and the result an operation returns.

namespace PayloadOperationConstants {

enum InstallAction : int { kInstall = 0, kRepair = 1, kRemove = 2 };

enum OperationResult : int { kOperationSucceeded = 0, kOperationFailed = 1 };

}  // namespace PayloadOperationConstants
