#pragma once
// A self-signed certificate for development and tests: EC P-256, valid for
// `days`, for "localhost", 127.0.0.1 and ::1. Never for a deployment.
#include <string>

namespace sessionserver {

bool MakeDevCertificate(const std::string& certificatePath, const std::string& keyPath, std::string& error,
                        int days = 30);

}  // namespace sessionserver
