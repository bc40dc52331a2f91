! Explicit interfaces to Vorlin.dll in the engine's argument convention:
! every text is followed by its length, a 32-bit integer by value; every
! other argument goes by address. With these the compiler checks each call
! instead of trusting an implicit external.
module vorlin_api
  use, intrinsic :: iso_c_binding, only: c_char, c_int, c_int32_t, c_int64_t, c_float
  implicit none
  private
  public :: VORLIN, MATSPEC

  interface
    ! Shows NumLineOfMsg lines of 80 bytes from Msg (negative means 1, more
    ! than 10 means 10) and writes the 80-byte, blank-padded answer into
    ! OutString. Returns 0, -1 (the abort flag is set) or 1 (no dialog could
    ! be shown; OutString is then untouched).
    function VORLIN(Msg, nMsg, NumLineOfMsg, OutString, nOutString) result(res) bind(C, name="VORLIN")
      import :: c_char, c_int, c_int64_t
      character(kind=c_char), intent(in) :: Msg(*)
      integer(c_int), value, intent(in) :: nMsg
      integer(c_int64_t), intent(in) :: NumLineOfMsg
      ! inout: a failed call leaves the engine's bytes as they were.
      character(kind=c_char), intent(inout) :: OutString(*)
      integer(c_int), value, intent(in) :: nOutString
      integer(c_int64_t) :: res
    end function VORLIN

    ! The material dialog. The four texts are read up to their first NUL.
    ! Afterwards the five numbers hold the dialog's values and the dialog's
    ! name lies over the start of MatName (at most nMatName bytes, no NUL
    ! added, the rest untouched). MatNum is only read.
    subroutine MATSPEC(MatName, nMatName, MatNum, MatPrice, nMatPrice, TubePrice, nTubePrice, &
                       MatDenUnit, nMatDenUnit, MatType, MatClass, MatCost, MatDen, MatChart) &
        bind(C, name="MATSPEC")
      import :: c_char, c_int, c_int32_t, c_float
      character(kind=c_char), intent(inout) :: MatName(*)
      integer(c_int), value, intent(in) :: nMatName
      integer(c_int32_t), intent(in) :: MatNum
      character(kind=c_char), intent(in) :: MatPrice(*)
      integer(c_int), value, intent(in) :: nMatPrice
      character(kind=c_char), intent(in) :: TubePrice(*)
      integer(c_int), value, intent(in) :: nTubePrice
      character(kind=c_char), intent(in) :: MatDenUnit(*)
      integer(c_int), value, intent(in) :: nMatDenUnit
      integer(c_int32_t), intent(inout) :: MatType
      integer(c_int32_t), intent(inout) :: MatClass
      real(c_float), intent(inout) :: MatCost
      real(c_float), intent(inout) :: MatDen
      integer(c_int32_t), intent(inout) :: MatChart
    end subroutine MATSPEC
  end interface
end module vorlin_api
