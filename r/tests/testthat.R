library(testthat)
library(sylvanex)

test_check("sylvanex")
