/* Code generation registration: the kit builds S-functions as MEX files only. */
#error "S-functions are built as MEX files here: compile with MATLAB_MEX_FILE defined"
