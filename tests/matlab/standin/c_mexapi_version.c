/* Stand-in for the version source that matlab_add_mex compiles into every
 * MEX file of MATLAB 9.1 and newer: a second export beside mexFunction that
 * tells the host which API the file was built for. The kit's runners never
 * call it; it is here so that the MEX files link as they would for MATLAB. */
#define VELKOR_STANDIN_API_VERSION 0x09010000u

__attribute__((visibility("default"))) void mexfilerequiredapiversion(unsigned int* builtByRelease,
                                                                      unsigned int* targetApi);

void mexfilerequiredapiversion(unsigned int* builtByRelease, unsigned int* targetApi) {
  *builtByRelease = VELKOR_STANDIN_API_VERSION;
  *targetApi = VELKOR_STANDIN_API_VERSION;
}
